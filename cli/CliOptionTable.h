// Every option of twinsift-cli, declared once: its names, whether it takes a value, what it
// sets and its lines in the usage text. The parser and --help both read this table, so an
// option cannot be known to one and missing from the other.
#pragma once

#include "cli/CliOptions.h"

#include <span>
#include <string>
#include <string_view>

// A command line as it is being taken: the options, and the requests that are not options
// of a search.
struct CParseState {
    CParseResult& result;
    bool bHelp = false;
    bool bVersion = false;
};

struct CCliOption {
    // "--method", and the short letter ('m'), or 0 when there is none.
    const char* pszLong;
    char chShort;
    // The value's name in the usage text ("METHOD"), or null for an option without a value.
    const char* pszValue;
    // The heading written before the option in the usage text ("" for a blank line only), or
    // null to follow the option before it.
    const char* pszHeading;
    // Its help; a line after the first is indented under the first.
    const char* pszHelp;
    // A flag the option sets, or null when fnTake takes it.
    bool CCliOptions::*pFlag;
    // Takes the option with its value ("" for none); false, with result.strError set, when
    // it cannot be taken.
    bool (*fnTake)(CParseState& state, const std::string& strValue);
};

std::span<const CCliOption> CliOptionTable();

// The option of a long name ("--method") or a short letter, or null for an unknown one.
const CCliOption* FindLongOption(std::string_view strName);
const CCliOption* FindShortOption(char ch);

// The known long option an unknown one was most likely meant to be: the one it is the start
// of, or the only one nearest by letters added, dropped, changed or swapped (one for a name
// of up to four letters, two for a longer one); null when none or several are.
const CCliOption* NearestLongOption(std::string_view strName);

// Takes one option with its value into state; false, with result.strError set, when wrong.
bool TakeOption(const CCliOption& option, CParseState& state, const std::string& strValue);

// The usage text's list of options, under their headings.
std::string OptionHelpText();
