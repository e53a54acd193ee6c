#include "platform/PathSeparator.h"
#include "platform/ResolvedPath.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int FOLDER_OPEN_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether the kernel's openat2 may be tried; cleared for good when it is missing or refused.
std::atomic<bool> g_bOpenat2Usable{true};
std::atomic<bool> g_bResolveByWalk{false};

// One call that refuses every link on the way. Returns 0, an errno, or ENOSYS when the walk
// must do it instead (no such call on an old kernel or in a sandbox, or a path too long for
// it).
int OpenFolderNoLinks(const CString& strFolder, CFileDescriptor& fd) {
#ifdef SYS_openat2
    if (g_bOpenat2Usable && !g_bResolveByWalk) {
        open_how how{};
        how.flags = FOLDER_OPEN_FLAGS;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long nFd = syscall(SYS_openat2, AT_FDCWD, strFolder.c_str(), &how, sizeof how);
        if (nFd >= 0) {
            fd.Reset(static_cast<int>(nFd));
            return 0;
        }
        // A path longer than the kernel takes in one piece is walked instead.
        if (errno == ENAMETOOLONG)
            return ENOSYS;
        if (errno != ENOSYS && errno != EPERM && errno != E2BIG)
            return errno;
        g_bOpenat2Usable = false;
    }
#endif
    return ENOSYS;
}

// The walk: one component at a time, each opened relative to the one before, none followed.
int WalkFolderNoLinks(const CString& strFolder, CFileDescriptor& fd) {
    const bool bAbsolute = !strFolder.empty() && strFolder.front() == '/';
    CFileDescriptor current(open(bAbsolute ? "/" : ".", FOLDER_OPEN_FLAGS));
    if (!current)
        return errno;
    for (const CString& strPart : PathComponents(strFolder)) {
        // A link is never followed: it fails to open as a folder, or opens as itself and
        // fails the check below.
        CFileDescriptor next(
            openat(current.Get(), strPart.c_str(), FOLDER_OPEN_FLAGS | O_NOFOLLOW));
        if (!next) {
            const int nError = errno;
            struct stat st {};
            if (nError == ENOTDIR &&
                fstatat(current.Get(), strPart.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                return ELOOP;
            return nError;
        }
        struct stat st {};
        if (fstat(next.Get(), &st) != 0)
            return errno;
        if (!S_ISDIR(st.st_mode))
            return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
        current = std::move(next);
    }
    fd = std::move(current);
    return 0;
}

} // namespace

int CResolvedPath::Resolve(const CString& strPath) {
    m_parent.Reset();
    m_strName.clear();
    CString strFolder;
    CString strName;
    SplitPath(strPath, strFolder, strName);
    if (strName.empty() || strName == "." || strName == "..")
        return EINVAL;
    CFileDescriptor parent;
    int nError = OpenFolderNoLinks(strFolder, parent);
    if (nError == ENOSYS)
        nError = WalkFolderNoLinks(strFolder, parent);
    if (nError != 0)
        return nError;
    m_parent = std::move(parent);
    m_strName = std::move(strName);
    return 0;
}

int CResolvedPath::IdentityNow(CFileIdentity& identity) const {
    if (!m_parent)
        return EBADF;
    unsigned nMode = 0;
    return FileIdentityAt(m_parent.Get(), m_strName.c_str(), identity, nMode) ? 0 : errno;
}

int CResolvedPath::OpenForReading(CFileDescriptor& fd) const {
    if (!m_parent)
        return EBADF;
    CFileDescriptor file(openat(m_parent.Get(), m_strName.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return errno;
    struct stat st {};
    if (fstat(file.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    fd = std::move(file);
    return 0;
}

int CResolvedPath::Unlink() const {
    if (!m_parent)
        return EBADF;
    return unlinkat(m_parent.Get(), m_strName.c_str(), 0) == 0 ? 0 : errno;
}

int OpenFolder(const CString& strFolder, CFileDescriptor& fd) {
    CFileDescriptor folder(open(strFolder.empty() ? "" : strFolder.c_str(), FOLDER_OPEN_FLAGS));
    if (!folder)
        return errno;
    fd = std::move(folder);
    return 0;
}

void SetResolveByWalk(bool bWalk) {
    g_bResolveByWalk = bWalk;
}
