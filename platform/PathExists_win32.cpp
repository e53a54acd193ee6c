/*
 * Gives the same answers as the POSIX version. It opens the path with OpenAt from the current
 * folder and reads its mode with QueryIdentity. The kind of open, for attributes, listing or
 * reading, decides what access the check tests. Each int result is 0 or the error number that
 * those calls return.
 */
#include "platform/PathExists.h"
#include "platform/Win32Files_win32.h"

namespace {

// Opens the path, following links as the user named it, and asks what it is.
int KindOf(const CString& strPath, EOpenFor openFor, unsigned& nMode) {
    CFileDescriptor fd;
    if (const int nError = OpenAt(CURRENT_FOLDER_FD, strPath, openFor, true, fd))
        return nError;
    CFileIdentity identity;
    // Only the mode is used; the identity filled in here is discarded.
    return QueryIdentity(fd.Get(), identity, nMode, nullptr);
}

} // namespace

bool PathFileExists(const CString& strPath) {
    unsigned nMode = 0;
    return KindOf(strPath, EOpenFor::Attributes, nMode) == 0;
}

bool IsExistingFolder(const CString& strPath) {
    unsigned nMode = 0;
    return KindOf(strPath, EOpenFor::Attributes, nMode) == 0 && IsFolderMode(nMode);
}

int PathKindOf(const CString& strPath, EPathKind& kind) {
    kind = EPathKind::Missing;
    unsigned nMode = 0;
    // Any failure, a missing path included, leaves the kind as Missing.
    if (const int nError = KindOf(strPath, EOpenFor::Attributes, nMode))
        return nError;
    kind = IsRegularFileMode(nMode) ? EPathKind::RegularFile
           : IsFolderMode(nMode)    ? EPathKind::Folder
                                    : EPathKind::Other;
    return 0;
}

int CanListFolder(const CString& strFolder) {
    unsigned nMode = 0;
    return KindOf(strFolder, EOpenFor::Listing, nMode);
}

int CanReadFile(const CString& strPath) {
    unsigned nMode = 0;
    return KindOf(strPath, EOpenFor::Reading, nMode);
}
