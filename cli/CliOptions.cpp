#include "cli/CliOptions.h"

#include <array>
#include <limits>
#include <utility>

namespace {

constexpr std::array<const char*, 4> kMethodNames = {"name", "crc", "bytes", "md5"};

// Takes the method of -m or --method; false when the name is unknown.
bool TakeMethod(const std::string& strName, CParseResult& result) {
    const int nMethod = MethodFromName(strName);
    if (nMethod < 0) {
        result.strError = "unknown method '" + strName + "'";
        return false;
    }
    result.options.nMethod = nMethod;
    return true;
}

bool TakeEngine(const std::string& strName, CParseResult& result) {
    if (strName == "grouped")
        result.options.engine = SearchEngine::Grouped;
    else if (strName == "index")
        result.options.engine = SearchEngine::Index;
    else {
        result.strError = "unknown engine '" + strName + "'";
        return false;
    }
    return true;
}

constexpr std::pair<const char*, EKeepRule> kKeepRules[] = {
    {"first", EKeepRule::First},
    {"oldest", EKeepRule::Oldest},
    {"newest", EKeepRule::Newest},
    {"shortest-path", EKeepRule::ShortestPath},
    {"longest-path", EKeepRule::LongestPath},
};

bool IsValueOption(const std::string& strName) {
    static const char* const kValueOptions[] = {"--method",   "--engine",   "--reference",
                                                "--min-size", "--max-size", "--exclude",
                                                "--keep",     "--move-to"};
    for (const char* pszName : kValueOptions)
        if (strName == pszName)
            return true;
    return false;
}

// The long option a short flag stands for, or null.
const char* LongNameOf(char ch) {
    switch (ch) {
    case 'r':
        return "--recursive";
    case 'q':
        return "--quiet";
    case 'H':
        return "--hard-links";
    case 'h':
        return "--help";
    case '0':
        return "--print0";
    case 'S':
        return "--size";
    case 'f':
        return "--omit-first";
    case 'A':
        return "--no-hidden";
    default:
        return nullptr;
    }
}

} // namespace

const char* EngineName(SearchEngine engine) {
    return engine == SearchEngine::Index ? "index" : "grouped";
}

const char* MethodName(int nMethod) {
    if (nMethod < 0 || nMethod >= static_cast<int>(kMethodNames.size()))
        return "";
    return kMethodNames[static_cast<std::size_t>(nMethod)];
}

int MethodFromName(const std::string& strName) {
    for (std::size_t i = 0; i < kMethodNames.size(); ++i)
        if (strName == kMethodNames[i])
            return static_cast<int>(i);
    return -1;
}

std::int64_t ParseSize(const std::string& strText) {
    std::size_t nDigits = 0;
    while (nDigits < strText.size() && strText[nDigits] >= '0' && strText[nDigits] <= '9')
        ++nDigits;
    if (nDigits == 0 || strText.size() - nDigits > 1)
        return -1;
    std::int64_t nMultiplier = 1;
    if (nDigits < strText.size()) {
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
        if (nValue > (std::numeric_limits<std::int64_t>::max() - nDigit) / 10)
            return -1;
        nValue = nValue * 10 + nDigit;
    }
    if (nValue > std::numeric_limits<std::int64_t>::max() / nMultiplier)
        return -1;
    return nValue * nMultiplier;
}

bool KeepRuleFromName(const std::string& strName, EKeepRule& rule) {
    for (const auto& [pszName, candidate] : kKeepRules)
        if (strName == pszName) {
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
    return "";
}

CParseResult ParseCommandLine(const std::vector<std::string>& args) {
    CParseResult result;
    CCliOptions& options = result.options;
    bool bOptionsEnded = false;
    bool bHelp = false;
    bool bVersion = false;
    auto fail = [&result](std::string strError) {
        result.outcome = ParseOutcome::Error;
        result.strError = std::move(strError);
        return result;
    };
    // At most one action a run.
    auto takeAction = [&options](EAction action) {
        if (options.action != EAction::None && options.action != action)
            return false;
        options.action = action;
        return true;
    };
    // Options that take a value; false (with strError) when the value is wrong.
    auto takeValue = [&](const std::string& strName, const std::string& strValue) {
        if (strName == "--method")
            return TakeMethod(strValue, result);
        if (strName == "--engine")
            return TakeEngine(strValue, result);
        if (strName == "--reference") {
            if (strValue.empty()) {
                result.strError = "option '--reference' needs a folder";
                return false;
            }
            options.references.push_back(strValue);
            options.folders.push_back(strValue);
            return true;
        }
        if (strName == "--min-size" || strName == "--max-size") {
            const std::int64_t nSize = ParseSize(strValue);
            if (nSize < 0) {
                result.strError = "wrong size '" + strValue + "' for '" + strName + "'";
                return false;
            }
            (strName == "--min-size" ? options.nMinSize : options.nMaxSize) = nSize;
            return true;
        }
        if (strName == "--exclude") {
            if (strValue.empty()) {
                result.strError = "option '--exclude' needs a pattern";
                return false;
            }
            options.excludes.push_back(strValue);
            return true;
        }
        if (strName == "--keep") {
            if (!KeepRuleFromName(strValue, options.keep)) {
                result.strError = "unknown keep rule '" + strValue + "'";
                return false;
            }
            return true;
        }
        // --move-to
        if (strValue.empty()) {
            result.strError = "option '--move-to' needs a folder";
            return false;
        }
        if (!takeAction(EAction::MoveTo)) {
            result.strError = "only one action may be given";
            return false;
        }
        options.strMoveTo = strValue;
        return true;
    };
    // Long options without a value; false when unknown.
    auto takeFlag = [&](const std::string& strName) {
        static const std::pair<const char*, EAction> kActions[] = {
            {"--delete", EAction::Delete},
            {"--trash", EAction::Trash},
            {"--link", EAction::Link},
            {"--reflink", EAction::Reflink},
        };
        for (const auto& [pszName, action] : kActions)
            if (strName == pszName) {
                if (!takeAction(action)) {
                    result.strError = "only one action may be given";
                    return false;
                }
                return true;
            }
        bool* pFlag = nullptr;
        if (strName == "--recursive")
            pFlag = &options.bRecursive;
        else if (strName == "--json")
            pFlag = &options.bJson;
        else if (strName == "--quiet")
            pFlag = &options.bQuiet;
        else if (strName == "--hard-links")
            pFlag = &options.bHardLinks;
        else if (strName == "--stdin")
            pFlag = &options.bStdin;
        else if (strName == "--print0")
            pFlag = &options.bNul;
        else if (strName == "--size")
            pFlag = &options.bSize;
        else if (strName == "--omit-first")
            pFlag = &options.bOmitFirst;
        else if (strName == "--no-hidden")
            pFlag = &options.bNoHidden;
        else if (strName == "--dry-run")
            pFlag = &options.bDryRun;
        else if (strName == "--help")
            pFlag = &bHelp;
        else if (strName == "--version")
            pFlag = &bVersion;
        if (!pFlag) {
            result.strError = "unknown option '" + strName + "'";
            return false;
        }
        *pFlag = true;
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            // A lone "-" is taken as a folder name too.
            options.folders.push_back(arg);
        } else if (arg == "--") {
            bOptionsEnded = true;
        } else if (arg.starts_with("--")) {
            const std::size_t nEq = arg.find('=');
            const std::string strName = arg.substr(0, nEq);
            if (IsValueOption(strName)) {
                std::string strValue;
                if (nEq != std::string::npos)
                    strValue = arg.substr(nEq + 1);
                else if (i + 1 < args.size())
                    strValue = args[++i];
                else
                    return fail("option '" + strName + "' needs a value");
                if (!takeValue(strName, strValue))
                    return fail(result.strError);
                continue;
            }
            if (nEq != std::string::npos)
                return fail("option '" + strName + "' takes no value");
            if (!takeFlag(strName))
                return fail(result.strError);
        } else {
            // One or more bundled short options.
            for (std::size_t j = 1; j < arg.size(); ++j) {
                const char ch = arg[j];
                if (ch == 'm') {
                    std::string strValue;
                    if (j + 1 < arg.size())
                        strValue = arg.substr(j + 1);
                    else if (i + 1 < args.size())
                        strValue = args[++i];
                    else
                        return fail("option '-m' needs a method");
                    if (!TakeMethod(strValue, result))
                        return fail(result.strError);
                    break;
                }
                const char* pszLong = LongNameOf(ch);
                if (!pszLong)
                    return fail(std::string("unknown option '-") + ch + "'");
                if (!takeFlag(pszLong))
                    return fail(result.strError);
            }
        }
    }

    if (bHelp) {
        result.outcome = ParseOutcome::Help;
        return result;
    }
    if (bVersion) {
        result.outcome = ParseOutcome::Version;
        return result;
    }
    if (options.folders.empty() && !options.bStdin)
        return fail("no folder given");
    if (options.bDryRun && options.action == EAction::None)
        return fail("--dry-run needs an action (--delete, --trash, --link, --reflink or "
                    "--move-to)");
    if (options.nMinSize >= 0 && options.nMaxSize >= 0 && options.nMinSize > options.nMaxSize)
        return fail("--min-size is larger than --max-size");
    if (!options.folders.empty())
        options.strFolder = options.folders.front();
    result.outcome = ParseOutcome::Run;
    return result;
}

std::string UsageText() {
    return "Usage: twinsift-cli [OPTIONS] FOLDER\n"
           "Finds duplicate files in FOLDER.\n"
           "\n"
           "  -r, --recursive        include subfolders\n"
           "  -m, --method METHOD    how files are compared (default: name):\n"
           "                           name   equal file names\n"
           "                           crc    equal size and CRC-32\n"
           "                           bytes  equal size and equal bytes\n"
           "                           md5    equal MD5 digests (files of equal size\n"
           "                                  only: other sizes could only match by\n"
           "                                  a collision)\n"
           "      --engine ENGINE    grouped (default): one walk, files grouped by the\n"
           "                         method's rule, each read as few times as it can;\n"
           "                         index: the window's search, file by file against a\n"
           "                         sorted index; both report the same groups\n"
           "  -H, --hard-links       report every name of one file (hard links, or the\n"
           "                         same file reached through a bind mount) as a\n"
           "                         duplicate of its first name, marked \"= \" in the\n"
           "                         text; without it they are one file, found once\n"
           "      --json             write one JSON document instead of text\n"
           "  -q, --quiet            no progress line on standard error\n"
           "  -h, --help             show this help and exit\n"
           "      --version          show the version and exit\n"
           "\n"
           "Each group of duplicates is written as its first file (the one the others\n"
           "equal) followed by its duplicates, one full path a line, and a blank line\n"
           "after every group; groups come in the order they were found. Paths are\n"
           "written as their raw bytes; a name holding a line break is ambiguous in\n"
           "this form, so use --json for such trees. The total goes to standard error:\n"
           "\"Total Duplicate files: N\". The grouped engine leaves files it cannot\n"
           "read out of every group and says how many in a warning line there.\n"
           "With -H, a path that names the same file as an earlier path of its group\n"
           "is written after \"= \" (no path begins so: every path is absolute).\n"
           "\n"
           "JSON: {\"folder\", \"recursive\", \"method\", \"interrupted\", \"duplicates\",\n"
           "\"groups\": [{\"size\", \"files\": [...]}]}, where size is the first file's\n"
           "size in bytes (null if it can no longer be read). A path that is valid\n"
           "UTF-8 is a JSON string; any other path is an object {\"hex\": \"...\"} holding\n"
           "its bytes in lowercase hexadecimal, so every path survives without loss.\n"
           "With -H the document also holds \"hard_links\": true, and each group\n"
           "\"same_file_as\": for each of its files, the position in \"files\" of an\n"
           "earlier path of the same file, or null.\n"
           "\n"
           "Ctrl-C stops the search and writes the groups found so far (status 130);\n"
           "a second Ctrl-C ends the program at once.\n"
           "\n"
           "Exit status: 0 done, 1 folder missing or unreadable or output failed,\n"
           "2 wrong command line, 130 interrupted.\n";
}

std::string VersionText() {
    return std::string("twinsift-cli ") + TWINSIFT_VERSION + "\n";
}
