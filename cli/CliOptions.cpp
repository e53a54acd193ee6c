#include "cli/CliOptions.h"

#include "cli/PathGlob.h"

#include <array>
#include <limits>
#include <utility>

namespace {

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

constexpr std::pair<const char*, EKeepRule> KEEP_RULES[] = {
    {"first", EKeepRule::First},
    {"oldest", EKeepRule::Oldest},
    {"newest", EKeepRule::Newest},
    {"shortest-path", EKeepRule::ShortestPath},
    {"longest-path", EKeepRule::LongestPath},
};

bool IsValueOption(const std::string& strName) {
    static const char* const VALUE_OPTIONS[] = {"--method",   "--engine",   "--reference",
                                                "--min-size", "--max-size", "--exclude",
                                                "--keep",     "--move-to",  "--cache"};
    for (const char* pszName : VALUE_OPTIONS)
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
    for (const auto& [pszName, candidate] : KEEP_RULES)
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
    auto fnTakeAction = [&options](EAction action) {
        if (options.action != EAction::None && options.action != action)
            return false;
        options.action = action;
        return true;
    };
    // Options that take a value; false (with strError) when the value is wrong.
    auto fnTakeValue = [&](const std::string& strName, const std::string& strValue) {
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
            std::string strPattern;
            switch (NormalizeExcludePattern(strValue, strPattern)) {
            case EExcludePattern::Usable:
                options.excludes.push_back(strPattern);
                return true;
            case EExcludePattern::Absolute:
                result.strError = "--exclude '" + strValue +
                                  "' can never match: patterns match paths relative to each "
                                  "searched folder (leave out the leading '/')";
                return false;
            case EExcludePattern::DotComponent:
                result.strError = "--exclude '" + strValue +
                                  "' can never match: relative paths hold no '.' or '..'";
                return false;
            case EExcludePattern::Empty:
                break;
            }
            result.strError = "option '--exclude' needs a pattern";
            return false;
        }
        if (strName == "--cache") {
            if (strValue.empty()) {
                result.strError = "option '--cache' needs a file";
                return false;
            }
            options.strCache = strValue;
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
        if (!fnTakeAction(EAction::MoveTo)) {
            result.strError = "only one action may be given";
            return false;
        }
        options.strMoveTo = strValue;
        return true;
    };
    // Long options without a value; false when unknown.
    auto fnTakeFlag = [&](const std::string& strName) {
        static const std::pair<const char*, EAction> ACTION_OPTIONS[] = {
            {"--delete", EAction::Delete},
            {"--trash", EAction::Trash},
            {"--link", EAction::Link},
            {"--reflink", EAction::Reflink},
        };
        for (const auto& [pszName, action] : ACTION_OPTIONS)
            if (strName == pszName) {
                if (!fnTakeAction(action)) {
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
        else if (strName == "--no-cache")
            pFlag = &options.bNoCache;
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
                if (!fnTakeValue(strName, strValue))
                    return fail(result.strError);
                continue;
            }
            if (nEq != std::string::npos)
                return fail("option '" + strName + "' takes no value");
            if (!fnTakeFlag(strName))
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
                if (!fnTakeFlag(pszLong))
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
    return "Usage: twinsift-cli [OPTIONS] FOLDER|FILE...\n"
           "Finds duplicate files in the folders and among the files given, and can\n"
           "remove, trash, link or move every copy but one.\n"
           "\n"
           "Search:\n"
           "  -r, --recursive        include subfolders\n"
           "  -m, --method METHOD    how files are compared (default: bytes):\n"
           "                           name   equal file names (contents never read)\n"
           "                           crc    equal size and CRC-32\n"
           "                           bytes  equal size and equal bytes\n"
           "                           md5    equal MD5 digests (files of equal size\n"
           "                                  only: other sizes could only match by\n"
           "                                  a collision)\n"
           "      --engine ENGINE    grouped (default): one walk, files grouped by the\n"
           "                         method's rule, each read as few times as it can;\n"
           "                         index: the window's search, file by file against a\n"
           "                         sorted index, over one folder only (no --reference,\n"
           "                         --stdin, filters or actions); both report the same\n"
           "                         groups\n"
           "  -H, --hard-links       report every name of one file (hard links, or the\n"
           "                         same file reached through a bind mount) as a\n"
           "                         duplicate of its first name, marked \"= \" in the\n"
           "                         text; without it they are one file, found once\n"
           "      --reference FOLDER search FOLDER too, but always keep its files and\n"
           "                         never act on them (may be given again)\n"
           "      --stdin            also read folders and files from standard input,\n"
           "                         one a line (NUL-separated with -0)\n"
           "      --no-cache         neither use nor update the digest cache: read\n"
           "                         every file the method needs\n"
           "      --cache FILE       keep the digest cache in FILE instead of\n"
           "                         $XDG_CACHE_HOME/twinsift/digests.sqlite\n"
           "\n"
           "Filters (a file left out takes part in no group):\n"
           "      --min-size SIZE    leave out files smaller than SIZE bytes; SIZE may\n"
           "                         end in K, M, G or T (powers of 1024): 10K, 2M\n"
           "      --max-size SIZE    leave out files larger than SIZE\n"
           "      --exclude GLOB     leave out files whose path relative to its folder\n"
           "                         matches GLOB, or lies in a folder that does; * and ?\n"
           "                         stop at \"/\", ** crosses it: --exclude '**/*.tmp'\n"
           "                         --exclude .git; ./dir and dir/ mean dir (may be\n"
           "                         given again)\n"
           "  -A, --no-hidden        leave out names beginning with a dot and everything\n"
           "                         in such folders (by default they are included)\n"
           "\n"
           "Which file stays:\n"
           "      --keep RULE        the file of each group that is kept and written\n"
           "                         first: first (in walk order, the default), oldest,\n"
           "                         newest (modification time), shortest-path or\n"
           "                         longest-path; a file under --reference always wins\n"
           "\n"
           "Output:\n"
           "  -f, --omit-first       leave out each group's kept file\n"
           "  -S, --size             write \"N bytes each:\" before every group\n"
           "  -0, --print0           end every path with a NUL instead of a line break,\n"
           "                         and every group with one more NUL\n"
           "      --json             write one JSON document instead of text\n"
           "  -q, --quiet            no progress line on standard error\n"
           "\n"
           "Actions (at most one; they need the grouped engine and a content method):\n"
           "      --delete           delete every file of a group but the kept one\n"
           "      --trash            move them to the desktop's trash instead\n"
           "      --link             replace each by a hard link to the kept file\n"
           "      --reflink          make each share the kept file's storage (Btrfs, XFS;\n"
           "                         refused, file by file, where the file system cannot)\n"
           "      --move-to FOLDER   move each into FOLDER, under its path relative to\n"
           "                         its searched folder; nothing there is overwritten\n"
           "      --dry-run          write what the action would do, and do nothing\n"
           "\n"
           "  -h, --help             show this help and exit\n"
           "      --version          show the version and exit\n"
           "\n"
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
}

std::string VersionText() {
    return std::string("twinsift-cli ") + TWINSIFT_VERSION + "\n";
}
