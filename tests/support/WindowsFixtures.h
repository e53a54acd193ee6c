// Fixtures that only the Windows calls can make (a name with an unpaired surrogate, the
// read-only attribute), made by the system directly rather than through the code under test.
// The header includes no Windows header, so that a test may include it beside the program's
// error codes.
#pragma once

#include <string>

// Makes a new file at the long-form UTF-16 path with the text; false when it cannot.
bool MakeWideFile(const std::wstring& strPath, const std::string& strText);
// Whether anything exists at the long-form UTF-16 path.
bool WidePathExists(const std::wstring& strPath);
// Sets or clears the file's read-only attribute; false when it cannot.
bool SetReadOnlyAttribute(const std::wstring& strPath, bool bReadOnly);
