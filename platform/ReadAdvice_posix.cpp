#include "platform/ReadAdvice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

void AdviseSequential(int nFd) {
    static_cast<void>(posix_fadvise(nFd, 0, 0, POSIX_FADV_SEQUENTIAL));
}

void AdviseWillNeed(int nFd, std::int64_t nOffset, std::int64_t nLength) {
    // A length of 0 would mean "to the end of the file": nothing is asked for instead.
    if (nLength <= 0)
        return;
    static_cast<void>(posix_fadvise(nFd, static_cast<off_t>(nOffset), static_cast<off_t>(nLength),
                                    POSIX_FADV_WILLNEED));
}

bool CachedAt(int nFd, std::int64_t nOffset) {
    // Only a regular file is read: from a device or a pipe even one byte may be taken away.
    struct stat st {};
    if (fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    unsigned char byte = 0;
    iovec vector{&byte, 1};
    // With RWF_NOWAIT a read that would wait on storage fails with EAGAIN instead; a system
    // without it refuses the flag, and the answer is then "not known to be cached".
    return preadv2(nFd, &vector, 1, static_cast<off_t>(nOffset), RWF_NOWAIT) >= 0;
}
