/*
 * Opens and reads regular files on POSIX for CFileHandle. Open and OpenAt open the file
 * non-blocking, then fstat the descriptor and refuse anything but a regular file, so the type
 * checked is that of what was opened, not of a path looked at earlier. Reads retry only when
 * interrupted.
 */
#include "platform/FileHandle.h"
#include "platform/LongPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

DWORD CFileHandle::Open(const char* pszPath, bool bSequential, std::int64_t* pnSize) {
    Close();
    // O_NONBLOCK keeps the open itself from waiting on a FIFO that took a file's place, and
    // the reads from waiting on a pseudo-file with nothing to give (/proc/kmsg); it changes
    // nothing for files that hold stored data. A path of any length opens: a walk reaches
    // files deeper than PATH_MAX.
    m_fd = OpenAtAnyLength(AT_FDCWD, pszPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (!m_fd)
        return GetLastError();
    const int fd = m_fd.Get();
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int nErrno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        // errno is set after Close, because the close could itself change errno. A failed fstat
        // leaves st zeroed and so reports EACCES.
        Close();
        errno = nErrno;
        return ERROR_ACCESS_DENIED;
    }
    if (pnSize)
        *pnSize = st.st_size;
    if (bSequential)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return ERROR_SUCCESS;
}

DWORD CFileHandle::OpenAt(int nDirFd, const char* pszName, std::int64_t& nSize) {
    Close();
    // O_NOFOLLOW makes the open fail when the last component is a link.
    m_fd =
        OpenAtAnyLength(nDirFd, pszName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (!m_fd)
        return GetLastError();
    struct stat st {};
    if (fstat(m_fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        errno = EINVAL;
        return ERROR_INVALID_PARAMETER;
    }
    nSize = st.st_size;
    return ERROR_SUCCESS;
}

DWORD CFileHandle::Read(void* pBuffer, std::size_t nBytes, std::size_t& nRead) {
    nRead = 0;
    for (;;) {
        // A non-blocking descriptor with nothing to give fails with EAGAIN here, which is returned
        // as an error rather than retried.
        const ssize_t nResult = read(m_fd.Get(), pBuffer, nBytes);
        if (nResult >= 0) {
            nRead = static_cast<std::size_t>(nResult);
            return ERROR_SUCCESS;
        }
        if (errno != EINTR)
            return GetLastError();
    }
}

DWORD CFileHandle::ReadAt(std::int64_t nOffset, void* pBuffer, std::size_t nBytes,
                          std::size_t& nRead) const {
    nRead = 0;
    for (;;) {
        const ssize_t nResult = pread(m_fd.Get(), pBuffer, nBytes, nOffset);
        if (nResult >= 0) {
            nRead = static_cast<std::size_t>(nResult);
            return ERROR_SUCCESS;
        }
        if (errno != EINTR)
            return GetLastError();
    }
}

DWORD CFileHandle::GetSize(std::int64_t& nSize) const {
    struct stat st {};
    if (fstat(m_fd.Get(), &st) != 0) {
        nSize = 0;
        return GetLastError();
    }
    nSize = st.st_size;
    return ERROR_SUCCESS;
}

CFileStream OpenRegularFileStream(const char* pszPath, std::int64_t* pnSize) {
    CFileHandle file;
    if (file.Open(pszPath, false, pnSize) != ERROR_SUCCESS)
        return nullptr;
    // Once fdopen succeeds, the stream owns the descriptor, so the handle gives it up. If fdopen
    // fails, the handle still closes it on return.
    CFileStream pStream(fdopen(file.Get(), "rb"));
    if (pStream)
        file.Release();
    return pStream;
}
