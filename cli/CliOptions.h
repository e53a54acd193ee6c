// The command line of twinsift-cli: what it asks for, and the usage text.
#pragma once

#include "actions/KeepRule.h"
#include "engine/MethodName.h"
#include "platform/ByteString.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ESearchEngine {
    // Walks once and groups files by each method's rule (the fast default).
    Grouped,
    // The window's search: SearchThreadProc with its sorted index of representatives.
    Index,
};

// What is done to every file of a group but the kept one.
enum class EAction {
    None,
    Delete,
    Trash,
    Link,
    Reflink,
    MoveTo,
};

struct CCliOptions {
    // The first folder given (the JSON document's "folder").
    CString strFolder;
    // Every folder or file to search, in the order given; reference folders among them.
    std::vector<CString> folders;
    // Folders whose files are searched but always kept and never acted on.
    std::vector<CString> references;
    // Folders and files are also read from standard input, one a line (NUL-separated with -0).
    bool bStdin = false;
    bool bRecursive = false;
    // 0 name, 1 CRC-32 and size, 2 byte by byte, 3 MD5, as CompareMethod takes it.
    int nMethod = 2;
    // -0: NUL after every path and an extra NUL after every group (and NUL-separated input).
    bool bNul = false;
    // -S: each group's file size before its files.
    bool bSize = false;
    // -f: groups are written without their kept file.
    bool bOmitFirst = false;
    // Files outside these sizes take no part (-1: no bound).
    std::int64_t nMinSize = -1;
    std::int64_t nMaxSize = -1;
    // Globs matched against the path relative to its root; a match leaves the file out.
    std::vector<std::string> excludes;
    // -A: names beginning with a dot (and everything in such folders) take no part.
    bool bNoHidden = false;
    EKeepRule keep = EKeepRule::First;
    EAction action = EAction::None;
    // The folder of --move-to.
    CString strMoveTo;
    // Print what the action would do and do nothing.
    bool bDryRun = false;
    bool bJson = false;
    bool bQuiet = false;
    // -H: every name of one file (hard links, or one file seen through a bind mount) is
    // reported as a duplicate of its first name, and marked so; without it they are one file.
    bool bHardLinks = false;
    ESearchEngine engine = ESearchEngine::Grouped;
    // --no-cache: the digest cache is neither read nor written. --cache FILE: the cache file
    // to use instead of the one in the user's cache folder.
    bool bNoCache = false;
    CString strCache;
};

enum class EParseOutcome {
    Run,     // options are complete: search
    Help,    // --help: print the usage on standard output
    Version, // --version
    Error,   // wrong option, method or folder count: usage on standard error, status 2
};

struct CParseResult {
    EParseOutcome outcome = EParseOutcome::Error;
    CCliOptions options;
    // Why the command line was refused (empty unless outcome is Error).
    std::string strError;
};

// Parses the arguments after the program name. Short options may be bundled ("-rq"), a
// value may follow its option joined or apart ("-mbytes", "-m bytes", "--method=bytes",
// "--engine index"), and
// "--" ends the options so that a folder may begin with "-".
CParseResult ParseCommandLine(const std::vector<std::string>& args);

// The size of --min-size and --max-size: digits, then K, M, G or T (powers of 1024, either
// case) or nothing; -1 when the text is no size or too large.
std::int64_t ParseSize(const std::string& strText);
// The keep rule for a name ("first", "oldest", ...); false when the name is unknown.
bool KeepRuleFromName(const std::string& strName, EKeepRule& rule);
// The action's option without its dashes ("delete", "move-to", ...), or "" for none.
const char* ActionName(EAction action);

// The full usage text, ending with a newline.
std::string UsageText();

// "twinsift-cli 1.0.0.1\n".
std::string VersionText();
