#include "platform/ReadAdvice.h"

#include <fcntl.h>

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
