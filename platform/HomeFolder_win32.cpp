#include "platform/HomeFolder.h"
#include "platform/PathSeparator.h"
#include "platform/WideText_win32.h"

#include <cwchar>
#include <windows.h>

namespace {

// An environment variable as WTF-8; empty when unset or not an absolute path.
CString AbsoluteFromEnvironment(const wchar_t* pszName) {
    wchar_t szValue[32768] = {};
    const DWORD nLength = GetEnvironmentVariableW(pszName, szValue, 32768);
    if (nLength == 0 || nLength >= 32768)
        return {};
    const CString strValue = Utf8FromWide(szValue, nLength);
    // "C:\..." or "\\server\...": a path that does not depend on the working folder.
    const bool bAbsolute =
        (strValue.size() > 2 && strValue[1] == ':' && IsPathSeparator(strValue[2])) ||
        (strValue.size() > 1 && IsPathSeparator(strValue[0]) && IsPathSeparator(strValue[1]));
    return bAbsolute ? strValue : CString();
}

} // namespace

CString HomeFolder() {
    return AbsoluteFromEnvironment(L"USERPROFILE");
}

// Windows programs keep caches in the local application data folder.
CString CacheHomeFolder() {
    CString strLocal = AbsoluteFromEnvironment(L"LOCALAPPDATA");
    if (!strLocal.empty())
        return strLocal;
    const CString strHome = HomeFolder();
    return strHome.empty() ? CString() : JoinPath(JoinPath(strHome, "AppData"), "Local");
}
