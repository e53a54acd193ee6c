/*
 * Gives file identities on Windows by opening each file for its attributes and querying the open
 * descriptor, so identity comes from the handle rather than from a path call. Every path-based
 * function goes through IdentityAt, and they differ only in whether a link is followed.
 */
#include "platform/FileIdentity.h"
#include "platform/Win32Files_win32.h"

#include <cerrno>

namespace {

// The identity of strName in nDirFd: the volume serial number and the file index, which hard
// links share, with the size and the last write time.
bool IdentityAt(int nDirFd, const CString& strName, bool bFollow, CFileIdentity& identity,
                unsigned& nMode, std::int64_t* pnChangedNs) {
    // The descriptor is closed when IdentityAt returns, on success and on failure alike.
    CFileDescriptor fd;
    if (const int nError = OpenAt(nDirFd, strName, EOpenFor::Attributes, bFollow, fd)) {
        errno = nError;
        return false;
    }
    if (const int nError = QueryIdentity(fd.Get(), identity, nMode, pnChangedNs)) {
        errno = nError;
        return false;
    }
    return true;
}

} // namespace

bool FileIdentityOf(const CString& strPath, CFileIdentity& identity) {
    // The mode is asked for but not needed here.
    unsigned nMode = 0;
    return IdentityAt(CURRENT_FOLDER_FD, strPath, false, identity, nMode, nullptr);
}

bool FileIdentityFollowingLinks(const CString& strPath, CFileIdentity& identity) {
    unsigned nMode = 0;
    return IdentityAt(CURRENT_FOLDER_FD, strPath, true, identity, nMode, nullptr);
}

bool FileIdentityOfDescriptor(int fd, CFileIdentity& identity) {
    unsigned nMode = 0;
    if (const int nError = QueryIdentity(fd, identity, nMode, nullptr)) {
        errno = nError;
        return false;
    }
    return true;
}

bool FileIdentityAt(int nDirFd, const char* pszName, CFileIdentity& identity, unsigned& nMode,
                    std::int64_t* pnChangedNs) {
    return IdentityAt(nDirFd, pszName, false, identity, nMode, pnChangedNs);
}

bool IsRegularFileMode(unsigned nMode) {
    // Only the file-type bits count; the rest of the mode is masked off.
    return (nMode & MODE_TYPE_MASK) == MODE_REGULAR;
}

bool IsFolderMode(unsigned nMode) {
    return (nMode & MODE_TYPE_MASK) == MODE_FOLDER;
}

bool FileSizeFollowingLinks(const CString& strPath, std::int64_t& nSize) {
    CFileIdentity identity;
    // The size comes from the same open and query as the identity, with every link followed.
    if (!FileIdentityFollowingLinks(strPath, identity))
        return false;
    nSize = identity.nSize;
    return true;
}
