/*
 * Finds a real path on Windows by opening the path with links followed and asking the open handle
 * for its final name. It then drops the long-path prefix so that the result reads the way users
 * write paths.
 */
#include "platform/Directory.h"
#include "platform/RealPath.h"
#include "platform/WideText_win32.h"
#include "platform/Win32Files_win32.h"

namespace {

// The usual spelling of a long-form path: "C:\x" for "\\?\C:\x", "\\server\x" for
// "\\?\UNC\server\x".
std::wstring WithoutLongPrefix(const std::wstring& strPath) {
    if (strPath.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + strPath.substr(8);
    if (strPath.starts_with(L"\\\\?\\"))
        return strPath.substr(4);
    return strPath;
}

} // namespace

// GetFullPathName takes "." and ".." lexically, as this asks.
CString LexicalAbsolutePath(const CString& strPath) {
    return MakeAbsolutePath(strPath);
}

int RealPathOf(const CString& strPath, CString& strReal) {
    CFileDescriptor fd;
    if (const int nError = OpenAt(CURRENT_FOLDER_FD, strPath, EOpenFor::Attributes, true, fd))
        return nError;
    std::wstring strFinal;
    if (const int nError = WidePathAt(fd.Get(), ".", strFinal))
        return nError;
    strReal = Utf8FromWide(WithoutLongPrefix(strFinal));
    return 0;
}

CString RealPathOrAsGiven(const CString& strPath) {
    CString strReal;
    return RealPathOf(strPath, strReal) == 0 ? strReal : strPath;
}
