#include "platform/PathSeparator.h"

CString JoinPath(const CString& strFolder, const CString& strName) {
    CString strPath = strFolder;
    if (strPath.empty() || strPath.back() != g_chPathSeparator)
        strPath += g_chPathSeparator;
    strPath += strName;
    return strPath;
}

void SplitPath(const CString& strPath, CString& strFolder, CString& strName) {
    const std::size_t nSeparator = strPath.rfind(g_chPathSeparator);
    if (nSeparator == CString::npos) {
        strFolder.assign(1, '.');
        strName.assign(strPath);
        return;
    }
    if (nSeparator == 0)
        strFolder.assign(1, g_chPathSeparator);
    else
        strFolder.assign(strPath, 0, nSeparator);
    strName.assign(strPath, nSeparator + 1, CString::npos);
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
