/*
 * Parses command-line options from one static table and writes the usage text from that same
 * table. Each entry either sets a bool member of CCliOptions through a member pointer, or calls a
 * Take* handler that checks its value and stores it in state.result.options. A handler that
 * refuses a value goes through Refuse, which sets the error text and returns false for the parser
 * to act on. Lookup is by long name with dashes, by short letter, or through NearestLongOption,
 * which suggests a name by prefix or by edit distance. OptionHelpText walks the table in order and
 * lines each option's help up in one column.
 */
#include "cli/CliOptionTable.h"

#include "cli/PathGlob.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Lets every handler end with a single return statement. It sets only result.strError and leaves
// result.outcome alone; ParseCommandLine sets the outcome when it sees the false.
bool Refuse(CParseState& state, std::string strError) {
    state.result.strError = std::move(strError);
    return false;
}

// At most one action a run.
bool TakeAction(CParseState& state, EAction action) {
    CCliOptions& options = state.result.options;
    // Giving the same action twice, as in "--delete --delete", is accepted. Only a second,
    // different action is refused, whichever order the two come in.
    if (options.action != EAction::None && options.action != action)
        return Refuse(state, "only one action may be given");
    options.action = action;
    return true;
}

bool TakeMethod(CParseState& state, const std::string& strName) {
    // A negative number from MethodFromName is treated as an unknown name. nMethod keeps its
    // earlier value until a name is accepted, so a later -m overrides an earlier one.
    const int nMethod = MethodFromName(strName);
    if (nMethod < 0)
        return Refuse(state, "unknown method '" + strName + "'");
    state.result.options.nMethod = nMethod;
    return true;
}

bool TakeEngine(CParseState& state, const std::string& strName) {
    // Names are matched exactly and case-sensitively, so "Index" is refused.
    if (strName == "grouped")
        state.result.options.engine = ESearchEngine::Grouped;
    else if (strName == "index")
        state.result.options.engine = ESearchEngine::Index;
    else
        return Refuse(state, "unknown engine '" + strName + "'");
    return true;
}

bool TakeReference(CParseState& state, const std::string& strFolder) {
    if (strFolder.empty())
        return Refuse(state, "option '--reference' needs a folder");
    // A reference folder also goes into folders, in command-line order, so it is searched like any
    // other folder. If it comes first it becomes strFolder; references only marks its files as
    // kept.
    state.result.options.references.push_back(strFolder);
    state.result.options.folders.push_back(strFolder);
    return true;
}

bool TakeSize(CParseState& state, const std::string& strValue, const char* pszName,
              std::int64_t& nSize) {
    // ParseSize returns -1 for a bad suffix, missing digits and overflow alike, so one negative
    // check covers all three. nSize is written even when the value is refused, but parsing stops
    // there.
    nSize = ParseSize(strValue);
    if (nSize < 0)
        return Refuse(state, "wrong size '" + strValue + "' for '" + pszName + "'");
    return true;
}

bool TakeExclude(CParseState& state, const std::string& strValue) {
    std::string strPattern;
    // Only a Usable result stores its normalized pattern; every other result refuses with its own
    // message.
    switch (NormalizeExcludePattern(strValue, strPattern)) {
    case EExcludePattern::Usable:
        state.result.options.excludes.push_back(strPattern);
        return true;
    case EExcludePattern::Absolute:
        return Refuse(state, "--exclude '" + strValue +
                                 "' can never match: patterns match paths relative to each "
                                 "searched folder (leave out the leading '/')");
    case EExcludePattern::DotComponent:
        return Refuse(state, "--exclude '" + strValue +
                                 "' can never match: relative paths hold no '.' or '..'");
    case EExcludePattern::Empty:
        // Empty breaks out to the refusal after the switch, as would any value outside the four
        // cases.
        break;
    }
    return Refuse(state, "option '--exclude' needs a pattern");
}

bool TakeCache(CParseState& state, const std::string& strFile) {
    if (strFile.empty())
        return Refuse(state, "option '--cache' needs a file");
    state.result.options.strCache = strFile;
    return true;
}

// KeepRuleFromName writes into options.keep only on a match, so a refused name leaves the earlier
// rule in place.
bool TakeKeep(CParseState& state, const std::string& strRule) {
    if (!KeepRuleFromName(strRule, state.result.options.keep))
        return Refuse(state, "unknown keep rule '" + strRule + "'");
    return true;
}

bool TakeMoveTo(CParseState& state, const std::string& strFolder) {
    // The folder is checked before the action is claimed, so an empty value fails with the folder
    // message even if another action was given. A second --move-to passes TakeAction and replaces
    // the folder.
    if (strFolder.empty())
        return Refuse(state, "option '--move-to' needs a folder");
    if (!TakeAction(state, EAction::MoveTo))
        return false;
    state.result.options.strMoveTo = strFolder;
    return true;
}

// Table order is the order of the usage text, and a non-null pszHeading starts a new section.
// Every entry sets exactly one of pFlag and fnTake, which TakeOption relies on. Entries with a
// pszValue get their value from the parser; all others get an empty string.
constexpr CCliOption OPTIONS[] = {
    {"--recursive", 'r', nullptr, "Search:", "include subfolders", &CCliOptions::bRecursive,
     nullptr},
    {"--method", 'm', "METHOD", nullptr,
     "how files are compared (default: bytes):\n"
     "  name   equal file names (contents never read)\n"
     "  crc    equal size and CRC-32\n"
     "  bytes  equal size and equal bytes\n"
     "  md5    equal MD5 digests (files of equal size\n"
     "         only: other sizes could only match by\n"
     "         a collision)",
     nullptr, TakeMethod},
    {"--engine", 0, "ENGINE", nullptr,
     "grouped (default): one walk, files grouped by the\n"
     "method's rule, each read as few times as it can;\n"
     "index: the window's search, file by file against a\n"
     "sorted index, over one folder only (no --reference,\n"
     "--stdin, filters or actions); both report the same\n"
     "groups",
     nullptr, TakeEngine},
    {"--hard-links", 'H', nullptr, nullptr,
     "report every name of one file (hard links, or the\n"
     "same file reached through a bind mount) as a\n"
     "duplicate of its first name, marked \"= \" in the\n"
     "text; without it they are one file, found once",
     &CCliOptions::bHardLinks, nullptr},
    {"--reference", 0, "FOLDER", nullptr,
     "search FOLDER too, but always keep its files and\n"
     "never act on them (may be given again)",
     nullptr, TakeReference},
    {"--stdin", 0, nullptr, nullptr,
     "also read folders and files from standard input,\n"
     "one a line (NUL-separated with -0)",
     &CCliOptions::bStdin, nullptr},
    {"--no-cache", 0, nullptr, nullptr,
     "neither use nor update the digest cache: read\n"
     "every file the method needs",
     &CCliOptions::bNoCache, nullptr},
    {"--cache", 0, "FILE", nullptr,
     "keep the digest cache in FILE instead of\n"
     "$XDG_CACHE_HOME/twinsift/digests.sqlite",
     nullptr, TakeCache},

    {"--min-size", 0, "SIZE", "Filters (a file left out takes part in no group):",
     "leave out files smaller than SIZE bytes; SIZE may\n"
     "end in K, M, G or T (powers of 1024): 10K, 2M",
     nullptr,
     [](CParseState& state, const std::string& strValue) {
         // fnTake is a plain function pointer taking only state and value. These captureless
         // lambdas convert to it and fix the option's name and target field.
         return TakeSize(state, strValue, "--min-size", state.result.options.nMinSize);
     }},
    {"--max-size", 0, "SIZE", nullptr, "leave out files larger than SIZE", nullptr,
     [](CParseState& state, const std::string& strValue) {
         return TakeSize(state, strValue, "--max-size", state.result.options.nMaxSize);
     }},
    {"--exclude", 0, "GLOB", nullptr,
     "leave out files whose path relative to its folder\n"
     "matches GLOB, or lies in a folder that does; * and ?\n"
     "stop at \"/\", ** crosses it: --exclude '**/*.tmp'\n"
     "--exclude .git; ./dir and dir/ mean dir (may be\n"
     "given again)",
     nullptr, TakeExclude},
    {"--no-hidden", 'A', nullptr, nullptr,
     "leave out names beginning with a dot and everything\n"
     "in such folders (by default they are included)",
     &CCliOptions::bNoHidden, nullptr},

    {"--keep", 0, "RULE", "Which file stays:",
     "the file of each group that is kept and written\n"
     "first: first (in walk order, the default), oldest,\n"
     "newest (modification time), shortest-path or\n"
     "longest-path; a file under --reference always wins",
     nullptr, TakeKeep},

    {"--omit-first", 'f', nullptr, "Output:", "leave out each group's kept file",
     &CCliOptions::bOmitFirst, nullptr},
    {"--size", 'S', nullptr, nullptr, "write \"N bytes each:\" before every group",
     &CCliOptions::bSize, nullptr},
    {"--print0", '0', nullptr, nullptr,
     "end every path with a NUL instead of a line break,\n"
     "and every group with one more NUL",
     &CCliOptions::bNul, nullptr},
    {"--json", 0, nullptr, nullptr, "write one JSON document instead of text", &CCliOptions::bJson,
     nullptr},
    {"--quiet", 'q', nullptr, nullptr, "no progress line on standard error", &CCliOptions::bQuiet,
     nullptr},

    {"--delete", 0, nullptr,
     "Actions (at most one; they need the grouped engine and a content method):",
     "delete every file of a group but the kept one", nullptr,
     [](CParseState& state, const std::string&) { return TakeAction(state, EAction::Delete); }},
    {"--trash", 0, nullptr, nullptr, "move them to the desktop's trash instead", nullptr,
     [](CParseState& state, const std::string&) { return TakeAction(state, EAction::Trash); }},
    {"--link", 0, nullptr, nullptr, "replace each by a hard link to the kept file", nullptr,
     [](CParseState& state, const std::string&) { return TakeAction(state, EAction::Link); }},
    {"--reflink", 0, nullptr, nullptr,
     "make each share the kept file's storage (Btrfs, XFS;\n"
     "refused, file by file, where the file system cannot)",
     nullptr,
     [](CParseState& state, const std::string&) { return TakeAction(state, EAction::Reflink); }},
    {"--move-to", 0, "FOLDER", nullptr,
     "move each into FOLDER, under its path relative to\n"
     "its searched folder; nothing there is overwritten",
     nullptr, TakeMoveTo},
    {"--dry-run", 0, nullptr, nullptr, "write what the action would do, and do nothing",
     &CCliOptions::bDryRun, nullptr},

    {"--help", 'h', nullptr, "", "show this help and exit", nullptr,
     [](CParseState& state, const std::string&) {
         // Help and version are only recorded here. ParseCommandLine acts on them after every
         // argument has been read, so a later bad argument still fails.
         state.bHelp = true;
         return true;
     }},
    {"--version", 0, nullptr, nullptr, "show the version and exit", nullptr,
     [](CParseState& state, const std::string&) {
         state.bVersion = true;
         return true;
     }},
};

// The column where every option's help starts in the usage text.
constexpr std::size_t HELP_COLUMN = 25;

// Optimal string alignment distance: letters added, dropped, changed, or two neighbours
// swapped, each counting one.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Builds a full (|a|+1) by (|b|+1) table. Row 0 and column 0 hold the cost of building a
    // prefix from nothing.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t nCost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + nCost});
            // When the last two letters are swapped, one transposition from two cells back is also
            // tried. "--mehtod" against "--method" scores 1 this way, where changes alone would
            // need 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::span<const CCliOption> CliOptionTable() {
    // The span views the static array, so it stays valid for the whole run.
    return OPTIONS;
}

const CCliOption* FindLongOption(std::string_view strName) {
    for (const CCliOption& option : OPTIONS)
        if (strName == option.pszLong)
            return &option;
    return nullptr;
}

const CCliOption* FindShortOption(char ch) {
    for (const CCliOption& option : OPTIONS)
        if (option.chShort != 0 && ch == option.chShort)
            return &option;
    return nullptr;
}

const CCliOption* NearestLongOption(std::string_view strName) {
    // The start of only one option is that option, however short ("--del": --delete).
    const CCliOption* pStartOf = nullptr;
    std::size_t nStartOf = 0;
    // An empty or dash-only name is the start of every option. The count then exceeds one, and the
    // letter check below returns null.
    for (const CCliOption& option : OPTIONS)
        if (std::string_view(option.pszLong).starts_with(strName)) {
            pStartOf = &option;
            ++nStartOf;
        }
    if (nStartOf == 1)
        return pStartOf;
    // Otherwise the one nearest by a few letters: one for a name of up to four letters after
    // the dashes, two for a longer one, where a guess has more to go on.
    constexpr std::size_t SHORT_NAME = 4;
    // nLetters counts what follows the two dashes. "--x" has 1 and gets no suggestion.
    const std::size_t nLetters = strName.size() > 2 ? strName.size() - 2 : 0;
    if (nLetters < 2)
        return nullptr;
    // "--jsn" (3 letters) allows 1 edit and finds --json; "--mehtod" (6 letters) allows 2.
    const std::size_t nMostEdits = nLetters <= SHORT_NAME ? 1 : 2;
    const CCliOption* pNearest = nullptr;
    // Starting one above the limit means only options within nMostEdits edits can become pNearest.
    std::size_t nNearest = nMostEdits + 1;
    bool bTied = false;
    for (const CCliOption& option : OPTIONS) {
        const std::size_t nEdits = EditDistance(strName, option.pszLong);
        if (nEdits < nNearest) {
            pNearest = &option;
            nNearest = nEdits;
            bTied = false;
        } else if (nEdits == nNearest) {
            // A tie at the best distance so far gives null unless a strictly nearer option comes
            // later and clears it.
            bTied = true;
        }
    }
    return bTied ? nullptr : pNearest;
}

bool TakeOption(const CCliOption& option, CParseState& state, const std::string& strValue) {
    if (option.pFlag) {
        // Flags are only ever set to true; no option clears one.
        state.result.options.*option.pFlag = true;
        return true;
    }
    return option.fnTake(state, strValue);
}

std::string OptionHelpText() {
    std::string strText;
    for (const CCliOption& option : OPTIONS) {
        // A null heading continues the section. "" adds only a blank line, as before --help; any
        // other text adds a blank line and then the heading.
        if (option.pszHeading) {
            strText += '\n';
            if (*option.pszHeading) {
                strText += option.pszHeading;
                strText += '\n';
            }
        }
        std::string strLine = "  ";
        if (option.chShort != 0) {
            strLine += '-';
            strLine += option.chShort;
            strLine += ", ";
        } else {
            // Four spaces take the width of "-x, ", so long names line up whether or not they have
            // a short letter.
            strLine += "    ";
        }
        strLine += option.pszLong;
        if (option.pszValue) {
            strLine += ' ';
            strLine += option.pszValue;
        }
        // Pads the line to HELP_COLUMN, or adds one space if it is already that long. "  -m,
        // --method METHOD" is 21 characters and gets 4 spaces; a 30-character line would get 1,
        // and its help would start past the column.
        strLine.resize(std::max(strLine.size() + 1, HELP_COLUMN), ' ');
        strText += strLine;
        for (const char* pch = option.pszHelp; *pch; ++pch) {
            strText += *pch;
            if (*pch == '\n')
                strText.append(HELP_COLUMN, ' ');
        }
        strText += '\n';
    }
    return strText;
}
