/*
 * Expands a leading "~": alone it becomes strHome, "~/rest" joins strHome with rest, and anything
 * else stays unchanged.
 */
#include "platform/HomeFolder.h"

#include "platform/PathSeparator.h"

CString ExpandHomeFolder(const CString& strPath, const CString& strHome) {
    if (strHome.empty() || strPath.empty() || strPath[0] != '~')
        return strPath;
    if (strPath.size() == 1)
        return strHome;
    if (!IsPathSeparator(strPath[1]))
        return strPath;
    return JoinPath(strHome, strPath.substr(2));
}
