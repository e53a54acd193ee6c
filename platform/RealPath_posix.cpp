/*
 * Resolves paths with realpath and falls back to a lexical absolute path only when the path is too
 * long for realpath.
 */
#include "platform/Directory.h"
#include "platform/PathSeparator.h"
#include "platform/RealPath.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

struct CFreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

} // namespace

CString LexicalAbsolutePath(const CString& strPath) {
    CString strResult;
    for (const CString& strPart : PathComponents(MakeAbsolutePath(strPath))) {
        if (strPart == "..") {
            const std::size_t nLast = strResult.rfind(g_chPathSeparator);
            // A ".." drops the last component. For "/a/b/../c" the result builds "/a/b", cuts back
            // to "/a", then becomes "/a/c". At the root the erase empties the result, which is
            // returned as "/".
            strResult.erase(nLast == CString::npos ? 0 : nLast);
            continue;
        }
        strResult += g_chPathSeparator;
        strResult += strPart;
    }
    return strResult.empty() ? CString(1, g_chPathSeparator) : strResult;
}

int RealPathOf(const CString& strPath, CString& strReal) {
    // With a null buffer, realpath allocates its result with malloc, and the deleter frees it.
    const std::unique_ptr<char, CFreeDeleter> pReal(realpath(strPath.c_str(), nullptr));
    if (pReal) {
        strReal = pReal.get();
        return 0;
    }
    if (errno != ENAMETOOLONG)
        return errno;
    strReal = LexicalAbsolutePath(strPath);
    return 0;
}

CString RealPathOrAsGiven(const CString& strPath) {
    CString strReal;
    return RealPathOf(strPath, strReal) == 0 ? strReal : strPath;
}
