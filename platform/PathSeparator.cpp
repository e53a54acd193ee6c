#include "platform/PathSeparator.h"

namespace {

// The length of the root a path starts with, which no split takes apart: "/" (or "\\"), and on
// Windows also "C:\\", "\\\\?\\C:\\" and the "\\\\?\\" and "\\\\server\\" prefixes. 0 for a
// relative path.
std::size_t RootLength(const CString& strPath) {
    std::size_t nRoot = 0;
    if (WINDOWS_PATHS) {
        if (strPath.size() >= 4 && IsPathSeparator(strPath[0]) && IsPathSeparator(strPath[1]) &&
            (strPath[2] == '?' || strPath[2] == '.') && IsPathSeparator(strPath[3]))
            nRoot = 4;
        if (strPath.size() >= nRoot + 2 && strPath[nRoot + 1] == ':') {
            nRoot += 2;
            return strPath.size() > nRoot && IsPathSeparator(strPath[nRoot]) ? nRoot + 1 : nRoot;
        }
        if (nRoot > 0)
            return nRoot;
    }
    return !strPath.empty() && IsPathSeparator(strPath[0]) ? 1 : 0;
}

} // namespace

std::size_t FindLastSeparator(std::string_view strPath) {
    for (std::size_t nAt = strPath.size(); nAt > 0; --nAt)
        if (IsPathSeparator(strPath[nAt - 1]))
            return nAt - 1;
    return std::string_view::npos;
}

CString JoinPath(const CString& strFolder, const CString& strName) {
    CString strPath = strFolder;
    if (strPath.empty() || !IsPathSeparator(strPath.back()))
        strPath += g_chPathSeparator;
    strPath += strName;
    return strPath;
}

void SplitPath(const CString& strPath, CString& strFolder, CString& strName) {
    std::size_t nSeparator = strPath.size();
    while (nSeparator > 0 && !IsPathSeparator(strPath[nSeparator - 1]))
        --nSeparator;
    const std::size_t nRoot = RootLength(strPath);
    if (nSeparator == 0 && nRoot == 0) {
        strFolder.assign(1, '.');
        strName = strPath;
        return;
    }
    // nSeparator is one past the last separator: the folder ends before it, or is the root.
    // (Fresh substrings, not assign(): GCC 12 at -O3 reports a false -Wrestrict on the latter.)
    strFolder = strPath.substr(0, nSeparator <= nRoot ? nRoot : nSeparator - 1);
    strName = strPath.substr(nSeparator < nRoot ? nRoot : nSeparator);
}

std::vector<CString> PathComponents(const CString& strPath) {
    std::vector<CString> components;
    std::size_t nPos = 0;
    while (nPos < strPath.size()) {
        std::size_t nEnd = nPos;
        while (nEnd < strPath.size() && !IsPathSeparator(strPath[nEnd]))
            ++nEnd;
        CString strPart = strPath.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (!strPart.empty() && strPart != ".")
            components.push_back(std::move(strPart));
    }
    return components;
}
