/*
 * Finds the user's home and cache folders on POSIX systems. The home folder is HOME when that is
 * an absolute path, or else the password database entry of the real user. The cache folder is
 * XDG_CACHE_HOME when absolute, or else ".cache" inside the home folder. An empty result means no
 * source gave an absolute path.
 */
#include "platform/HomeFolder.h"
#include "platform/PathSeparator.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

CString HomeFolder() {
    if (const char* pszHome = std::getenv("HOME"); pszHome && pszHome[0] == g_chPathSeparator)
        return pszHome;
    long nSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no limit, and a 16384-byte buffer is used then.
    std::vector<char> buffer(static_cast<std::size_t>(nSize > 0 ? nSize : 16384));
    passwd entry{};
    passwd* pEntry = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pEntry) != 0 || !pEntry ||
        !pEntry->pw_dir || pEntry->pw_dir[0] != g_chPathSeparator)
        return {};
    return pEntry->pw_dir;
}

CString CacheHomeFolder() {
    // A relative value is to be ignored, as the base directory convention asks.
    if (const char* pszCache = std::getenv("XDG_CACHE_HOME");
        pszCache && pszCache[0] == g_chPathSeparator)
        return pszCache;
    const CString strHome = HomeFolder();
    return strHome.empty() ? CString() : JoinPath(strHome, ".cache");
}
