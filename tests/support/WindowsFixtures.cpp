/*
 * Makes and inspects files through the wide-character Windows calls directly, each one answering
 * false on failure.
 */
#include "tests/support/WindowsFixtures.h"

#include <windows.h>

bool MakeWideFile(const std::wstring& strPath, const std::string& strText) {
    // CREATE_NEW fails on an existing file, so nothing already there is ever overwritten.
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    DWORD nWritten = 0;
    // A short write counts as a failure.
    const bool bOk =
        WriteFile(hFile, strText.data(), static_cast<DWORD>(strText.size()), &nWritten, nullptr) &&
        nWritten == strText.size();
    // The handle is closed even after a failed write; the result is true only when both steps
    // succeed.
    return CloseHandle(hFile) && bOk;
}

bool WidePathExists(const std::wstring& strPath) {
    return GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetReadOnlyAttribute(const std::wstring& strPath, bool bReadOnly) {
    // Clearing sets FILE_ATTRIBUTE_NORMAL, which replaces every other attribute the file had.
    return SetFileAttributesW(strPath.c_str(),
                              bReadOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
}
