/*
 * Turns the argument list into a CParseResult, using the option table's lookup and TakeOption for
 * every option it recognizes. ParseCommandLine sorts each argument into a folder, the "--" end
 * marker, a long option with a joined or separate value, or a bundle of short letters. Only after
 * the whole list has been read does it decide on help, version or the rules that span several
 * options. ParseSize, KeepRuleFromName and ActionName convert option values and names for the
 * handlers and callers. UsageText wraps the table's option list in fixed paragraphs.
 */
#include "cli/CliOptions.h"

#include "cli/CliOptionTable.h"

#include <array>
#include <limits>
#include <utility>

namespace {

// These names are exactly the values --keep accepts; KeepRuleFromName matches them
// case-sensitively.
constexpr std::pair<const char*, EKeepRule> KEEP_RULES[] = {
    {"first", EKeepRule::First},
    {"oldest", EKeepRule::Oldest},
    {"newest", EKeepRule::Newest},
    {"shortest-path", EKeepRule::ShortestPath},
    {"longest-path", EKeepRule::LongestPath},
};

std::string UnknownOption(const std::string& strName) {
    std::string strError = "unknown option '" + strName + "'";
    // The caller passes the name without any "=value", so the suggestion is based on the name
    // alone.
    if (const CCliOption* pNearest = NearestLongOption(strName)) {
        strError += " (did you mean '";
        strError += pNearest->pszLong;
        strError += "'?)";
    }
    return strError;
}

// "a method" for the value named METHOD.
std::string ValueWanted(const char* pszValue) {
    // Lowercases ASCII capitals only, so "METHOD" gives "a method". The article is always "a".
    std::string strWanted = "a ";
    for (const char* pch = pszValue; *pch; ++pch)
        strWanted += static_cast<char>(*pch >= 'A' && *pch <= 'Z' ? *pch - 'A' + 'a' : *pch);
    return strWanted;
}

} // namespace

std::int64_t ParseSize(const std::string& strText) {
    std::size_t nDigits = 0;
    while (nDigits < strText.size() && strText[nDigits] >= '0' && strText[nDigits] <= '9')
        ++nDigits;
    // Refuses an empty text, a text not starting with a digit, and more than one character after
    // the digits. "10K" passes; "10KB", "K", "+5" and "1.5M" return -1.
    if (nDigits == 0 || strText.size() - nDigits > 1)
        return -1;
    std::int64_t nMultiplier = 1;
    if (nDigits < strText.size()) {
        // With exactly one character after the digits, back() is that suffix.
        switch (strText.back()) {
        case 'k':
        case 'K':
            nMultiplier = std::int64_t{1} << 10;
            break;
        case 'm':
        case 'M':
            nMultiplier = std::int64_t{1} << 20;
            break;
        case 'g':
        case 'G':
            nMultiplier = std::int64_t{1} << 30;
            break;
        case 't':
        case 'T':
            nMultiplier = std::int64_t{1} << 40;
            break;
        default:
            return -1;
        }
    }
    std::int64_t nValue = 0;
    for (std::size_t i = 0; i < nDigits; ++i) {
        const int nDigit = strText[i] - '0';
        // Checks before multiplying that nValue * 10 + nDigit stays within int64, so a very long
        // digit string returns -1 instead of wrapping.
        if (nValue > (std::numeric_limits<std::int64_t>::max() - nDigit) / 10)
            return -1;
        nValue = nValue * 10 + nDigit;
    }
    // Applies the same bound to the suffix. "10K" gives 10 * 1024 = 10240, and "0" gives 0, a
    // valid size.
    if (nValue > std::numeric_limits<std::int64_t>::max() / nMultiplier)
        return -1;
    return nValue * nMultiplier;
}

bool KeepRuleFromName(const std::string& strName, EKeepRule& rule) {
    for (const auto& [pszName, candidate] : KEEP_RULES)
        if (strName == pszName) {
            // rule is written only on a match; an unknown name leaves it untouched.
            rule = candidate;
            return true;
        }
    return false;
}

const char* ActionName(EAction action) {
    switch (action) {
    case EAction::None:
        return "";
    case EAction::Delete:
        return "delete";
    case EAction::Trash:
        return "trash";
    case EAction::Link:
        return "link";
    case EAction::Reflink:
        return "reflink";
    case EAction::MoveTo:
        return "move-to";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

CParseResult ParseCommandLine(const std::vector<std::string>& args) {
    CParseResult result;
    // state holds a reference to result, so handlers reached through TakeOption write straight
    // into the result that is returned.
    CParseState state{result};
    CCliOptions& options = result.options;
    bool bOptionsEnded = false;
    // Every error path returns through fail. It sets the Error outcome and the message, and
    // returns the result with whatever options were taken before the error.
    auto fail = [&result](std::string strError) {
        result.outcome = EParseOutcome::Error;
        result.strError = std::move(strError);
        return result;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything after "--", any one-character argument such as "-", and anything not starting
        // with '-' is a folder or file, kept in order.
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            // A lone "-" is taken as a folder name too.
            options.folders.push_back(arg);
        } else if (arg == "--") {
            bOptionsEnded = true;
        } else if (arg.starts_with("--")) {
            const std::size_t nEq = arg.find('=');
            // The name keeps its dashes and drops any "=value", matching how the table stores long
            // names.
            const std::string strName = arg.substr(0, nEq);
            const CCliOption* pOption = FindLongOption(strName);
            if (!pOption)
                return fail(UnknownOption(strName));
            std::string strValue;
            if (pOption->pszValue) {
                // A joined value is taken even when empty, so "--cache=" reaches TakeCache and is
                // refused there. A separate value is the next argument whatever it starts with, so
                // "--method --json" uses "--json" as the method.
                if (nEq != std::string::npos)
                    strValue = arg.substr(nEq + 1);
                else if (i + 1 < args.size())
                    strValue = args[++i];
                else
                    return fail("option '" + strName + "' needs a value");
            } else if (nEq != std::string::npos) {
                // A flag written with "=", such as "--json=x", is refused rather than having its
                // value dropped.
                return fail("option '" + strName + "' takes no value");
            }
            if (!TakeOption(*pOption, state, strValue))
                return fail(result.strError);
        } else {
            // One or more bundled short options; one that takes a value takes the rest of
            // the argument, or the next one.
            for (std::size_t j = 1; j < arg.size(); ++j) {
                const char ch = arg[j];
                const CCliOption* pOption = FindShortOption(ch);
                if (!pOption)
                    return fail(std::string("unknown option '-") + ch + "'");
                std::string strValue;
                if (pOption->pszValue) {
                    // In "-mbytes" the value is "bytes". In "-rm bytes", 'r' is set first and 'm'
                    // then takes the next argument.
                    if (j + 1 < arg.size())
                        strValue = arg.substr(j + 1);
                    else if (i + 1 < args.size())
                        strValue = args[++i];
                    else
                        return fail(std::string("option '-") + ch + "' needs " +
                                    ValueWanted(pOption->pszValue));
                }
                if (!TakeOption(*pOption, state, strValue))
                    return fail(result.strError);
                // A value-taking letter uses the rest of the argument, so no later letters are
                // read as options.
                if (pOption->pszValue)
                    break;
            }
        }
    }

    // Help wins over version, and both are decided before the folder and consistency checks, so
    // "--help" alone succeeds. A bad argument anywhere still fails first.
    if (state.bHelp) {
        result.outcome = EParseOutcome::Help;
        return result;
    }
    if (state.bVersion) {
        result.outcome = EParseOutcome::Version;
        return result;
    }
    // With --stdin no folder is needed on the command line, because more can come from standard
    // input.
    if (options.folders.empty() && !options.bStdin)
        return fail("no folder given");
    if (options.bDryRun && options.action == EAction::None)
        return fail("--dry-run needs an action (--delete, --trash, --link, --reflink or "
                    "--move-to)");
    // -1 means no bound, so the comparison runs only when both sizes were given; equal sizes pass.
    if (options.nMinSize >= 0 && options.nMaxSize >= 0 && options.nMinSize > options.nMaxSize)
        return fail("--min-size is larger than --max-size");
    // strFolder is the first entry of folders, which is a --reference folder when that came first.
    if (!options.folders.empty())
        options.strFolder = options.folders.front();
    result.outcome = EParseOutcome::Run;
    return result;
}

std::string UsageText() {
    // The option list between the fixed paragraphs comes from the same table the parser reads.
    std::string strText = "Usage: twinsift-cli [OPTIONS] FOLDER|FILE...\n"
                          "Finds duplicate files in the folders and among the files given, "
                          "and can\n"
                          "remove, trash, link or move every copy but one.\n";
    strText += OptionHelpText();
    strText += "\n"
               "Each group of duplicates is written as its kept file followed by its\n"
               "duplicates, one full path a line, and a blank line after every group; groups\n"
               "come in the order they were found. Paths are written as their raw bytes; a\n"
               "name holding a line break is ambiguous in this form, so use -0 or --json for\n"
               "such trees. The totals go to standard error: \"Total Duplicate files: N\" and\n"
               "the space the duplicates take. The grouped engine leaves files it cannot\n"
               "read out of every group and says how many in a warning line there.\n"
               "With -H, a path that names the same file as an earlier path of its group\n"
               "is written after \"= \" (no path begins so: every path is absolute).\n"
               "\n"
               "Actions: the kept file of a group and files under --reference are never\n"
               "acted on, nor another name of the kept file. Right before each file is acted\n"
               "on it is checked to be the file the search saw, unchanged, and equal byte for\n"
               "byte to the kept file, whatever -m was (-m name refuses every action); a file\n"
               "that changed is skipped with a warning, and a group whose kept file changed\n"
               "is skipped whole. Standard output gets one line per action: \"keep PATH\",\n"
               "then \"delete PATH\", \"trash PATH\", \"link PATH -> KEPT\", \"reflink PATH ->\n"
               "KEPT\" or \"move PATH -> TARGET\"; --dry-run writes the same lines. A file is\n"
               "set aside under a private name before it is removed, and removed only if it\n"
               "is the file checked and the kept file still stands. References are known by\n"
               "identity, however their path is spelt. The desktop's trash folders and the\n"
               "--move-to target are never searched, so a run never keeps what an earlier\n"
               "one set aside.\n"
               "\n"
               "JSON: {\"folder\", \"recursive\", \"method\", \"interrupted\", \"duplicates\",\n"
               "\"groups\": [{\"size\", \"files\": [...]}]}, where folder is the first folder\n"
               "given and size is the first file's size in bytes (null if it can no longer\n"
               "be read). A path that is valid UTF-8 is a JSON string; any other path is an\n"
               "object {\"hex\": \"...\"} holding its bytes in lowercase hexadecimal, so every\n"
               "path survives without loss. With -H the document also holds\n"
               "\"hard_links\": true, and each group \"same_file_as\": for each of its files,\n"
               "the position in \"files\" of an earlier path of the same file, or null.\n"
               "\n"
               "Examples:\n"
               "  twinsift-cli -r ~/Pictures ~/Downloads     list duplicates in both\n"
               "  twinsift-cli -r --reference ~/Photos --trash ~/Inbox\n"
               "                 trash every file in ~/Inbox that ~/Photos already holds\n"
               "  twinsift-cli -r --link --dry-run /backup/2023 /backup/2024\n"
               "                 show how the backups would be hard-linked together\n"
               "  find . -name '*.iso' -print0 | twinsift-cli --stdin -0 -S\n"
               "\n"
               "Ctrl-C stops the search and writes the groups found so far (status 130);\n"
               "a second Ctrl-C ends the program at once. A stopped search takes no action;\n"
               "Ctrl-C while the action runs stops it before the next file (status 130).\n"
               "SIGTERM and SIGHUP stop it the same way (status 143, 129).\n"
               "\n"
               "Exit status: 0 done (every planned action done), 1 a path missing or\n"
               "unreadable (a folder that cannot be listed included), output failed, or some\n"
               "action not done (listed on standard error), 2 wrong command line, 130\n"
               "interrupted (143 SIGTERM, 129 SIGHUP).\n";
    return strText;
}

std::string VersionText() {
    // Ends with a newline, like UsageText, so it can be written out as it stands.
    return std::string("twinsift-cli ") + TWINSIFT_VERSION + "\n";
}
