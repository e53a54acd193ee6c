// What twinsift-cli searches: the folders and files named on the command line and on standard
// input, which of them are reference folders, and which walked files take part.
#pragma once

#include "cli/CliOptions.h"
#include "group/GroupedSearch.h"
#include "platform/ByteString.h"

#include <istream>
#include <ostream>
#include <vector>

struct CCliRoot {
    // The path made absolute, without a separator at its end (but "/").
    CString strAbsolute;
    bool bFile = false;
    bool bReference = false;
    // Walked: false for a root already covered by another (the same folder, or a folder
    // inside a recursively searched one); it still tells which files are references.
    bool bWalked = true;
};

class CCliRoots {
public:
    std::vector<CCliRoot> roots;

    // Whether the path lies under a reference folder or is a reference file.
    bool IsReference(const CString& strPath) const;
    // The path relative to the innermost searched folder that holds it; a file named directly
    // is its own name.
    CString RelativeToRoot(const CString& strPath) const;
};

// Splits standard input into names: one a line, or NUL-separated with bNul. Empty names are
// passed over.
std::vector<CString> ReadNameList(std::istream& in, bool bNul);

// Checks every name (it must be a readable folder or a regular file; a link is followed, as
// the user named it) and lays out the roots. Prints why not and returns false on the first
// that fails.
bool ResolveRoots(const std::vector<CString>& names, const std::vector<CString>& references,
                  bool bRecursive, CCliRoots& roots, std::ostream& err);

// The engine's inputs: the walked roots in order, and the filter of the size, exclude and
// hidden options (none when no option asks for one).
CSearchInputs MakeSearchInputs(const CCliOptions& options, const CCliRoots& roots);
