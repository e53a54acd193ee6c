/*
 * Reads and raises the soft cap on open descriptors with getrlimit and setrlimit, and counts the
 * descriptors open now by listing /proc/self/fd.
 */
#include "platform/ResourceLimits.h"

#include <dirent.h>
#include <sys/resource.h>

namespace {

// 1 << 20 = 1048576 stands for "no limit", so RLIM_INFINITY and any larger soft limit read the
// same.
constexpr std::size_t UNLIMITED = std::size_t{1} << 20;

} // namespace

std::size_t OpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > UNLIMITED)
        return UNLIMITED;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? UNLIMITED : limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &raised);
    }
    return OpenFileLimit();
}

std::size_t OpenFileCount() {
    constexpr std::size_t STANDARD_STREAMS = 3;
    DIR* pDir = opendir("/proc/self/fd");
    if (!pDir)
        return STANDARD_STREAMS;
    // Every name not starting with a dot is one open descriptor; "." and ".." are skipped.
    std::size_t nCount = 0;
    while (const dirent* pEntry = readdir(pDir))
        if (pEntry->d_name[0] != '.')
            ++nCount;
    closedir(pDir);
    // The listing's own descriptor is gone again.
    return nCount > 0 ? nCount - 1 : 0;
}
