#include "platform/ResourceLimits.h"

#include <dirent.h>
#include <sys/resource.h>

std::size_t OpenFileLimit() {
    constexpr std::size_t UNLIMITED = std::size_t{1} << 20;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > UNLIMITED)
        return UNLIMITED;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t OpenFileCount() {
    constexpr std::size_t STANDARD_STREAMS = 3;
    DIR* pDir = opendir("/proc/self/fd");
    if (!pDir)
        return STANDARD_STREAMS;
    std::size_t nCount = 0;
    while (const dirent* pEntry = readdir(pDir))
        if (pEntry->d_name[0] != '.')
            ++nCount;
    closedir(pDir);
    // The listing's own descriptor is gone again.
    return nCount > 0 ? nCount - 1 : 0;
}
