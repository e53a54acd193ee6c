// A file opened for reading, owned by exactly one object and closed when that object goes.
//
// POSIX has no share modes: a file that another process holds open for writing opens here
// like any other, where Windows would refuse a read-only-sharing open with a sharing violation.
#pragma once

#include "platform/ErrorCodes.h"
#include "platform/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

class CFileHandle {
public:
    CFileHandle() = default;
    // Takes ownership of an open descriptor.
    explicit CFileHandle(int fd) : m_fd(fd) {}

    // Opens an existing regular file for reading; bSequential tells the system that the file
    // will be read once from start to end. Anything else at the path (a FIFO, a device, a
    // folder, all possible when a file is replaced after the walk saw it) is refused with
    // ERROR_ACCESS_DENIED, so that reading it can neither block nor go on forever. The
    // descriptor is non-blocking: a pseudo-file that passes as regular but has nothing to
    // give fails its read instead of waiting. Returns
    // ERROR_SUCCESS or the error code of the failure. When pnSize is given, it receives the
    // file's size as the open found it (the check already asked for it).
    DWORD Open(const char* pszPath, bool bSequential, std::int64_t* pnSize = nullptr);
    // Opens the regular file pszName of the open folder nDirFd (CURRENT_FOLDER_FD: a path of
    // any length) for reading, never through a link in its last component, never blocking on
    // a FIFO, with no advice. nSize receives its size. Returns ERROR_SUCCESS, or the error
    // code with errno set: the open's own errno, or EINVAL when what opened is no regular
    // file (it is closed again).
    DWORD OpenAt(int nDirFd, const char* pszName, std::int64_t& nSize);
    // Reads up to nBytes into pBuffer; nRead is 0 at the end of the file. An interrupted read
    // is retried. Returns ERROR_SUCCESS or the error code of the failed read.
    DWORD Read(void* pBuffer, std::size_t nBytes, std::size_t& nRead);
    // Reads up to nBytes from nOffset without moving the file position; the same rules as Read.
    DWORD ReadAt(std::int64_t nOffset, void* pBuffer, std::size_t nBytes, std::size_t& nRead) const;
    // The file's current size in bytes.
    DWORD GetSize(std::int64_t& nSize) const;

    bool IsOpen() const { return m_fd.IsOpen(); }
    // Gives up ownership of the descriptor and returns it.
    int Release() { return m_fd.Release(); }
    int Get() const { return m_fd.Get(); }
    void Close() { m_fd.Reset(); }

private:
    CFileDescriptor m_fd;
};

struct CStreamCloser {
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using CFileStream = std::unique_ptr<std::FILE, CStreamCloser>;

// Opens a regular file as a C stream for reading ("rb"), with the checks of CFileHandle::Open;
// pnSize, when given, receives the size the open found. The descriptor stays non-blocking, so
// that a read of a pseudo-file with nothing to give fails at once instead of waiting forever.
// Null on failure, with errno set.
CFileStream OpenRegularFileStream(const char* pszPath, std::int64_t* pnSize = nullptr);
