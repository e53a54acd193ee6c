/*
 * Turns the names given on the command line and standard input into search roots and into the
 * inputs of the grouped engine. ResolveRoots checks each name, resolves its real path and
 * identity, sets aside named files that cannot be read, loads the reference folders, and then
 * marks roots that another root already covers so they are not walked. It must fill CCliRoots
 * before MakeSearchInputs or RelativeToRoot read it. MakeSearchInputs passes on only the walked
 * roots, and adds a filter closure only when a size, exclude or hidden option is set.
 * AbsoluteTarget resolves the --move-to target even when part of it does not exist yet.
 */
#include "cli/CliInputs.h"

#include "cli/PathGlob.h"
#include "platform/Directory.h"
#include "platform/ErrorCodes.h"
#include "platform/PathExists.h"
#include "platform/PathSeparator.h"
#include "platform/RealPath.h"

#include <algorithm>

namespace {

// Whether strPath is strFolder or lies beneath it.
bool IsWithin(const CString& strPath, const CString& strFolder) {
    // A lone separator needs its own case, because the prefix test below would look for a second
    // separator: with folder "/" and path "/a", strPath[1] is 'a', so "/a" would wrongly fall
    // outside.
    if (strFolder.size() == 1 && IsPathSeparator(strFolder[0]))
        return !strPath.empty() && IsPathSeparator(strPath[0]);
    // The separator check keeps "/data2" from counting as inside "/data": the prefix matches, but
    // the next character is '2'.
    return strPath.starts_with(strFolder) &&
           (strPath.size() == strFolder.size() || IsPathSeparator(strPath[strFolder.size()]));
}

// Whether any name on the relative path begins with a dot.
bool HasHiddenName(std::string_view strRelative) {
    // nStart is where each name begins. For "a/.b/c": 'a' at 0, the separator at 1 moves nStart to
    // 2, and '.' there gives true.
    std::size_t nStart = 0;
    while (nStart < strRelative.size()) {
        if (strRelative[nStart] == '.')
            return true;
        const auto itNext = std::find_if(strRelative.begin() + static_cast<std::ptrdiff_t>(nStart),
                                         strRelative.end(), IsPathSeparator);
        if (itNext == strRelative.end())
            break;
        const auto nNext = static_cast<std::size_t>(itNext - strRelative.begin());
        nStart = nNext + 1;
    }
    return false;
}

// Checks that a named path is a readable folder or a regular file.
bool CheckRoot(const CString& strName, bool& bFile, std::ostream& err) {
    // A missing name gets its own message first, so a PathKindOf error below is always some other
    // failure.
    if (!PathFileExists(strName)) {
        err << "The path specified doesn't exist.\ntwinsift-cli: no such file or folder: "
            << strName << '\n';
        return false;
    }
    EPathKind kind = EPathKind::Missing;
    if (const int nError = PathKindOf(strName, kind)) {
        err << "twinsift-cli: cannot read " << strName << ": " << ErrnoText(nError) << '\n';
        return false;
    }
    if (kind == EPathKind::RegularFile) {
        bFile = true;
        return true;
    }
    if (kind != EPathKind::Folder) {
        err << "The path specified is not a folder.\ntwinsift-cli: neither a folder nor a "
               "regular file: "
            << strName << '\n';
        return false;
    }
    // A folder that cannot be listed stops the run, while ResolveRoots only warns about an
    // unreadable named file.
    if (const int nError = CanListFolder(strName)) {
        err << "twinsift-cli: cannot read " << strName << ": " << ErrnoText(nError) << '\n';
        return false;
    }
    bFile = false;
    return true;
}

} // namespace

// Roots may nest, so the longest folder root that holds the path wins; the root's own path is left
// out. With roots "/a" and "/a/b", "/a/b/c.txt" gives "c.txt".
CString CCliRoots::RelativeToRoot(const CString& strPath) const {
    const CCliRoot* pBest = nullptr;
    for (const CCliRoot& root : roots)
        if (!root.bFile && IsWithin(strPath, root.strAbsolute) && strPath != root.strAbsolute &&
            (!pBest || root.strAbsolute.size() > pBest->strAbsolute.size()))
            pBest = &root;
    if (!pBest) {
        CString strFolder;
        CString strName;
        SplitPath(strPath, strFolder, strName);
        return strName;
    }
    // The root and its separator are skipped, except for "/", which is one character: root "/a"
    // and path "/a/x" give substr(3) = "x"; root "/" and path "/x" give "x".
    const std::size_t nSkip = pBest->strAbsolute.size() == 1 ? 1 : pBest->strAbsolute.size() + 1;
    return strPath.substr(nSkip);
}

std::vector<CString> ReadNameList(std::istream& in, bool bNul) {
    std::vector<CString> names;
    CString strName;
    while (std::getline(in, strName, bNul ? '\0' : '\n'))
        if (!strName.empty())
            names.push_back(strName);
    return names;
}

bool ResolveRoots(const std::vector<CString>& names, const std::vector<CString>& references,
                  bool bRecursive, CCliRoots& roots, std::ostream& err, bool bNotes) {
    for (const CString& strName : names) {
        CCliRoot root;
        if (!CheckRoot(strName, root.bFile, err))
            return false;
        if (const int nError = RealPathOf(strName, root.strAbsolute)) {
            err << "twinsift-cli: cannot read " << strName << ": " << ErrnoText(nError) << '\n';
            return false;
        }
        if (!FileIdentityFollowingLinks(root.strAbsolute, root.identity)) {
            err << "twinsift-cli: cannot read " << strName << ": " << ErrnoText(errno) << '\n';
            return false;
        }
        if (bNotes && root.strAbsolute != LexicalAbsolutePath(strName))
            err << "twinsift-cli: " << strName << " leads to " << root.strAbsolute
                << "; searching there\n";
        // An unreadable named file never enters roots, so it is neither walked nor compared; its
        // entry in unreadable later makes the run fail.
        if (root.bFile)
            if (const int nError = CanReadFile(root.strAbsolute)) {
                err << "Warning: cannot read " << strName << ": " << ErrnoText(nError)
                    << "; it takes no part\n";
                roots.unreadable.push_back(strName);
                continue;
            }
        roots.roots.push_back(std::move(root));
    }
    // A reference that cannot be added stops the run, like a bad root.
    for (const CString& strReference : references)
        if (const int nError = roots.references.Add(strReference)) {
            err << "twinsift-cli: cannot read " << strReference << ": " << ErrnoText(nError)
                << '\n';
            return false;
        }
    // A root walked already, or lying inside a folder walked recursively, is not walked
    // again: its files would come twice. Which root is which is decided by identity, so
    // every spelling of one folder counts as that folder.
    std::vector<CCliRoot>& all = roots.roots;
    // Only a walked root j can cover i, and the loop over j ends as soon as i is marked. For two
    // names of one file or folder, such as "/x" and "/x/.", j < i keeps the first and drops the
    // later one.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < all.size() && all[i].bWalked; ++j) {
            if (i == j || !all[j].bWalked)
                continue;
            const bool bSame = all[i].identity.SameFileAs(all[j].identity);
            if (all[j].bFile) {
                // The same file named twice is one root.
                if (j < i && bSame)
                    all[i].bWalked = false;
                continue;
            }
            // The folder alone: whether a root lies inside it is told by the folders on the
            // root's own path.
            CProtectedFolders folder;
            // If the folder cannot be added, j covers nothing here and i stays walked.
            if (folder.Add(all[j].strAbsolute, false) != 0)
                continue;
            bool bCovered = false;
            // A file is covered when its parent is folder j, since even a flat walk of j lists it,
            // or, in a recursive search, when it lies anywhere under j.
            if (all[i].bFile) {
                // A file named directly is found by the walk of its folder too.
                CString strParent;
                CString strName;
                SplitPath(all[i].strAbsolute, strParent, strName);
                CFileIdentity parent;
                bCovered = (FileIdentityFollowingLinks(strParent, parent) &&
                            parent.SameFileAs(all[j].identity)) ||
                           (bRecursive && folder.Holds({all[i].strAbsolute, all[i].identity}));
            } else {
                // Two roots for one folder keep the earlier one. A different folder covers i only
                // in a recursive search.
                bCovered =
                    (bSame && j < i) || (!bSame && bRecursive &&
                                         folder.HoldsFolder(all[i].strAbsolute, all[i].identity));
            }
            if (bCovered)
                all[i].bWalked = false;
        }
    return true;
}

// If the whole target resolves, it is used as is. Otherwise the parent is resolved recursively and
// the last name is appended: with /a/link existing and leading to /real, "/a/link/new/sub" becomes
// "/real/new/sub".
CString AbsoluteTarget(const CString& strTarget) {
    CString strReal;
    if (RealPathOf(strTarget, strReal) == 0)
        return strReal;
    CString strFolder;
    CString strName;
    SplitPath(strTarget, strFolder, strName);
    // These cases stop the recursion, for example a root whose split returns itself, and fall back
    // to the lexical absolute path.
    if (strName.empty() || strName == "." || strName == ".." || strFolder == strTarget)
        return LexicalAbsolutePath(strTarget);
    return JoinPath(AbsoluteTarget(strFolder), strName);
}

CSearchInputs MakeSearchInputs(const CCliOptions& options, const CCliRoots& roots,
                               const CString& strHomeTrash) {
    CSearchInputs inputs;
    inputs.bRecursive = options.bRecursive;
    std::vector<CString> targets;
    if (options.action == EAction::MoveTo)
        targets.push_back(options.strMoveTo);
    inputs.exclusions = CWalkExclusions::OwnOutput(strHomeTrash, targets);
    for (const CCliRoot& root : roots.roots)
        if (root.bWalked)
            inputs.roots.push_back({root.strAbsolute, root.bFile});
    // With no filtering option, fnFilter stays empty and every walked file takes part.
    if (options.nMinSize < 0 && options.nMaxSize < 0 && options.excludes.empty() &&
        !options.bNoHidden)
        return inputs;
    // The options are captured by value, so the filter holds its own copies.
    inputs.fnFilter = [nMin = options.nMinSize, nMax = options.nMaxSize,
                       excludes = options.excludes, bNoHidden = options.bNoHidden](
                          std::string_view strRelative, const CFileIdentity& identity) {
        // A file whose size is unknown is left to the engine, which counts it unreadable.
        if (identity.nSize >= 0 &&
            ((nMin >= 0 && identity.nSize < nMin) || (nMax >= 0 && identity.nSize > nMax)))
            return false;
        if (bNoHidden && HasHiddenName(strRelative))
            return false;
        // A file is kept only when no exclude glob matches its relative path.
        return std::none_of(excludes.begin(), excludes.end(), [strRelative](const auto& glob) {
            return GlobMatchesPathOrFolder(glob, strRelative);
        });
    };
    return inputs;
}
