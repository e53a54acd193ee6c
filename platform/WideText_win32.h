// Names as Windows holds them (UTF-16) and as the program holds them (bytes): UTF-8, with an
// unpaired surrogate, which Windows allows in a name, kept by the WTF-8 rule (encoded as the
// three bytes its code point would take), so that every name found converts back to the very
// name and can be opened again. Used by the *_win32.cpp sources only.
#pragma once

#include "platform/ByteString.h"

#include <string>

// The UTF-16 of WTF-8 bytes. False (and out empty) for bytes that are no WTF-8: invalid or
// overlong sequences, or an encoded surrogate pair, which WTF-8 writes as one code point.
bool WideFromUtf8(const CString& strText, std::wstring& out);
// The WTF-8 of UTF-16 units; never fails.
CString Utf8FromWide(const wchar_t* pszText, std::size_t nLength);
inline CString Utf8FromWide(const std::wstring& str) {
    return Utf8FromWide(str.data(), str.size());
}

// The absolute path in the form that lifts the old 260-character limit ("\\?\C:\...",
// "\\?\UNC\server\share\..."), "/" taken as "\", "." and ".." resolved as the system resolves
// them. False, with errno set (EINVAL for bytes that are no WTF-8, ENOENT for an empty path),
// when it cannot be made.
bool LongWidePath(const CString& strPath, std::wstring& out);
