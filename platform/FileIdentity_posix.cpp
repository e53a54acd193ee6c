/*
 * Reads file identities on POSIX with stat calls. Each public function fills a struct stat and
 * converts it through IdentityFromStat, differing only in how the file is named and whether links
 * are followed. FileSizeFollowingLinks alone falls back to opening the path when it is too long
 * for one stat call.
 */
#include "platform/FileIdentity.h"
#include "platform/LongPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

CFileIdentity IdentityFromStat(const struct stat& st) {
    CFileIdentity identity;
    identity.nDevice = static_cast<std::uint64_t>(st.st_dev);
    identity.nInode = static_cast<std::uint64_t>(st.st_ino);
    identity.nSize = static_cast<std::int64_t>(st.st_size);
    // Seconds and nanoseconds are folded into one count: 2 s and 5 ns give 2000000005.
    identity.nModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                           static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return identity;
}

} // namespace

bool FileIdentityOf(const CString& strPath, CFileIdentity& identity) {
    struct stat st {};
    // An empty path is refused before fstatat is called.
    if (strPath.empty() || fstatat(AT_FDCWD, strPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    identity = IdentityFromStat(st);
    return true;
}

bool FileIdentityFollowingLinks(const CString& strPath, CFileIdentity& identity) {
    struct stat st {};
    if (strPath.empty() || stat(strPath.c_str(), &st) != 0)
        return false;
    identity = IdentityFromStat(st);
    return true;
}

bool FileIdentityOfDescriptor(int fd, CFileIdentity& identity) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    identity = IdentityFromStat(st);
    return true;
}

bool FileIdentityAt(int nDirFd, const char* pszName, CFileIdentity& identity, unsigned& nMode,
                    std::int64_t* pnChangedNs) {
    struct stat st {};
    if (fstatat(nDirFd, pszName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    identity = IdentityFromStat(st);
    // The raw st_mode is handed out so that IsRegularFileMode and IsFolderMode can classify it.
    nMode = st.st_mode;
    if (pnChangedNs)
        *pnChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 +
                       static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    return true;
}

bool IsRegularFileMode(unsigned nMode) {
    return S_ISREG(nMode);
}

bool IsFolderMode(unsigned nMode) {
    return S_ISDIR(nMode);
}

bool FileSizeFollowingLinks(const CString& strPath, std::int64_t& nSize) {
    struct stat st {};
    if (stat(strPath.c_str(), &st) != 0) {
        if (errno != ENAMETOOLONG)
            return false;
        // A file deeper than one path call reaches, as the walk finds them.
        const CFileDescriptor fd = OpenAtAnyLength(AT_FDCWD, strPath.c_str(), O_PATH);
        if (!fd || fstat(fd.Get(), &st) != 0)
            return false;
    }
    nSize = static_cast<std::int64_t>(st.st_size);
    return true;
}
