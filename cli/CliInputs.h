// What twinsift-cli searches: the folders and files named on the command line and on standard
// input, which of them are reference folders, and which walked files take part.
#pragma once

#include "actions/ProtectedFolders.h"
#include "cli/CliOptions.h"
#include "group/GroupedSearch.h"
#include "platform/ByteString.h"

#include <istream>
#include <ostream>
#include <vector>

struct CCliRoot {
    // The real path: absolute, links in the part the user typed followed, no ".", ".." or
    // separator at its end (but "/"). Every path the search reports begins with it.
    CString strAbsolute;
    // What it is: its device and inode decide whether two roots are one.
    CFileIdentity identity;
    bool bFile = false;
    // Walked: false for a root already covered by another (the same folder, or a folder
    // inside a recursively searched one).
    bool bWalked = true;
};

class CCliRoots {
public:
    std::vector<CCliRoot> roots;
    // The --reference folders and files, by identity.
    CProtectedFolders references;
    // Named files that cannot be read: they take no part, and the run fails (status 1).
    std::vector<CString> unreadable;

    // Whether the file lies under a reference folder or is a reference file.
    bool IsReference(const CActionFile& file) const { return references.Holds(file); }
    // The path relative to the innermost searched folder that holds it; a file named directly
    // is its own name.
    CString RelativeToRoot(const CString& strPath) const;
};

// Splits standard input into names: one a line, or NUL-separated with bNul. Empty names are
// passed over.
std::vector<CString> ReadNameList(std::istream& in, bool bNul);

// Checks every name (it must be a listable folder or a regular file; a link is followed, as
// the user named it), resolves it to its real path and lays out the roots; a root that is
// another, or lies in one searched recursively, is known by identity and not walked twice.
// A named file that cannot be read is noted in roots.unreadable with a warning. Prints why
// not and returns false on the first name that is missing or of the wrong kind. With
// bNotes, says where a name that passes through a link leads.
bool ResolveRoots(const std::vector<CString>& names, const std::vector<CString>& references,
                  bool bRecursive, CCliRoots& roots, std::ostream& err, bool bNotes = false);

// The --move-to target as an absolute real path: the folders of it that exist resolved as the
// user named them (links followed), the rest as typed.
CString AbsoluteTarget(const CString& strTarget);

// The engine's inputs: the walked roots in order, the filter of the size, exclude and hidden
// options (none when no option asks for one), and the folders no walk enters: the desktop
// trash folders and the --move-to target (the program's own output; strHomeTrash is the home
// trash).
CSearchInputs MakeSearchInputs(const CCliOptions& options, const CCliRoots& roots,
                               const CString& strHomeTrash);
