#include "platform/LongPath.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>

CFileDescriptor OpenAtAnyLength(int nDirFd, const char* pszPath, int nFlags) {
    CFileDescriptor fd(openat(nDirFd, pszPath, nFlags | O_CLOEXEC, 0));
    if (fd || errno != ENAMETOOLONG)
        return fd;
    // Too long for one call: open the longest run of whole leading components that fits as a
    // folder, then go on from there with the rest.
    std::string_view strRest(pszPath);
    CFileDescriptor folder;
    int nFrom = nDirFd;
    while (strRest.size() >= PATH_MAX) {
        const std::size_t nCut = strRest.substr(0, PATH_MAX - 1).rfind('/');
        if (nCut == std::string_view::npos || nCut == 0) {
            // One name longer than any folder piece can hold (or a piece of the root alone):
            // the system's own answer stands.
            errno = ENAMETOOLONG;
            return {};
        }
        const std::string strPiece(strRest.substr(0, nCut));
        CFileDescriptor next(openat(nFrom, strPiece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next)
            return {};
        folder = std::move(next);
        nFrom = folder.Get();
        strRest.remove_prefix(nCut + 1);
        while (!strRest.empty() && strRest.front() == '/')
            strRest.remove_prefix(1);
    }
    const std::string strLast(strRest.empty() ? "." : strRest);
    return CFileDescriptor(openat(nFrom, strLast.c_str(), nFlags | O_CLOEXEC, 0));
}
