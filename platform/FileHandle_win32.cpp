#include "platform/FileHandle.h"
#include "platform/Win32Files_win32.h"

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <utility>

// Windows share modes: files are opened sharing read, write and delete with everyone, so that
// a file open here can still be written, renamed or removed by others, as on POSIX systems.
// The descriptor's handle reads synchronously; Windows has no non-blocking regular-file read,
// and a pipe or device is refused before it is read.

namespace {

// The largest single read: the run-time library counts bytes in an unsigned int.
constexpr std::size_t MAX_READ_BYTES = 1u << 30;

// Refuses anything but a regular file; the descriptor is closed then.
DWORD CheckRegular(CFileDescriptor& fd, std::int64_t* pnSize, int nNotRegular) {
    CFileIdentity identity;
    unsigned nMode = 0;
    if (const int nError = QueryIdentity(fd.Get(), identity, nMode, nullptr)) {
        fd.Reset();
        errno = nError;
        return ErrorFromErrno(nError);
    }
    if (!IsRegularFileMode(nMode)) {
        fd.Reset();
        errno = IsFolderMode(nMode) ? EISDIR : nNotRegular;
        return nNotRegular == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
    }
    if (pnSize)
        *pnSize = identity.nSize;
    return ERROR_SUCCESS;
}

} // namespace

DWORD CFileHandle::Open(const char* pszPath, bool bSequential, std::int64_t* pnSize) {
    Close();
    // Windows takes the read-ahead hint when the file is opened (FILE_SEQUENTIAL_ONLY).
    const EOpenFor openFor = bSequential ? EOpenFor::ReadingSequentially : EOpenFor::Reading;
    if (const int nError = ::OpenAt(CURRENT_FOLDER_FD, pszPath, openFor, true, m_fd)) {
        errno = nError;
        return ErrorFromErrno(nError);
    }
    return CheckRegular(m_fd, pnSize, EACCES);
}

DWORD CFileHandle::OpenAt(int nDirFd, const char* pszName, std::int64_t& nSize) {
    Close();
    if (const int nError = ::OpenAt(nDirFd, pszName, EOpenFor::Reading, false, m_fd)) {
        errno = nError;
        return ErrorFromErrno(nError);
    }
    const DWORD nResult = CheckRegular(m_fd, &nSize, EINVAL);
    if (nResult != ERROR_SUCCESS)
        errno = EINVAL;
    return nResult;
}

DWORD CFileHandle::Read(void* pBuffer, std::size_t nBytes, std::size_t& nRead) {
    nRead = 0;
    const int nResult =
        _read(m_fd.Get(), pBuffer, static_cast<unsigned>(std::min(nBytes, MAX_READ_BYTES)));
    if (nResult < 0)
        return GetLastError();
    nRead = static_cast<std::size_t>(nResult);
    return ERROR_SUCCESS;
}

DWORD CFileHandle::ReadAt(std::int64_t nOffset, void* pBuffer, std::size_t nBytes,
                          std::size_t& nRead) const {
    nRead = 0;
    // The file position is put back afterwards: a handle opened for synchronous reads moves
    // it with every read, wherever the read was.
    const std::int64_t nPosition = _lseeki64(m_fd.Get(), 0, SEEK_CUR);
    if (nPosition < 0 || _lseeki64(m_fd.Get(), nOffset, SEEK_SET) < 0)
        return GetLastError();
    const int nResult =
        _read(m_fd.Get(), pBuffer, static_cast<unsigned>(std::min(nBytes, MAX_READ_BYTES)));
    const int nError = errno;
    _lseeki64(m_fd.Get(), nPosition, SEEK_SET);
    if (nResult < 0)
        return ErrorFromErrno(nError);
    nRead = static_cast<std::size_t>(nResult);
    return ERROR_SUCCESS;
}

DWORD CFileHandle::GetSize(std::int64_t& nSize) const {
    nSize = _filelengthi64(m_fd.Get());
    if (nSize < 0) {
        nSize = 0;
        return GetLastError();
    }
    return ERROR_SUCCESS;
}

CFileStream OpenRegularFileStream(const char* pszPath, std::int64_t* pnSize) {
    CFileHandle file;
    if (file.Open(pszPath, false, pnSize) != ERROR_SUCCESS)
        return nullptr;
    CFileStream pStream(_fdopen(file.Get(), "rb"));
    if (pStream)
        file.Release();
    return pStream;
}
