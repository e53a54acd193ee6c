/*
 * Answers questions about a path with stat, which follows links, and with test opens that are
 * closed at once. Each int result is 0 or the errno of the failing call. An empty path counts as
 * missing for the stat-based checks.
 */
#include "platform/PathExists.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PathFileExists(const CString& strPath) {
    struct stat st {};
    return !strPath.empty() && stat(strPath.c_str(), &st) == 0;
}

bool IsExistingFolder(const CString& strPath) {
    struct stat st {};
    return !strPath.empty() && stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int PathKindOf(const CString& strPath, EPathKind& kind) {
    kind = EPathKind::Missing;
    struct stat st {};
    if (strPath.empty())
        return ENOENT;
    if (stat(strPath.c_str(), &st) != 0)
        return errno;
    // Links are already followed, so the kind is never a link; FIFOs, sockets and devices fall to
    // Other.
    kind = S_ISREG(st.st_mode)   ? EPathKind::RegularFile
           : S_ISDIR(st.st_mode) ? EPathKind::Folder
                                 : EPathKind::Other;
    return 0;
}

int CanListFolder(const CString& strFolder) {
    DIR* pDir = opendir(strFolder.c_str());
    if (!pDir)
        return errno;
    closedir(pDir);
    return 0;
}

int CanReadFile(const CString& strPath) {
    // Never blocks on a FIFO or takes a terminal; the descriptor is closed at once.
    const int fd = open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}
