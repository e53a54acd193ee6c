// The native path separator, used wherever the program joins a folder and a name, and the one
// place that says which bytes separate folders: "/" on POSIX systems, where "\\" is an
// ordinary byte of a name; "\\" and "/" on Windows, where the system takes both.
#pragma once

inline constexpr bool WINDOWS_PATHS = TWINSIFT_WINDOWS_PATHS != 0;

inline constexpr char g_chPathSeparator = WINDOWS_PATHS ? '\\' : '/';

// Whether a byte separates folders in a path.
inline constexpr bool IsPathSeparator(char ch) {
    return ch == g_chPathSeparator || (WINDOWS_PATHS && ch == '/');
}
#include "platform/ByteString.h"

#include <string_view>
#include <vector>

// The position of the last separator in the path, or npos when it has none.
std::size_t FindLastSeparator(std::string_view strPath);

// folder + separator + name, with no second separator when the folder already ends in one
// (a file-system root such as "/").
CString JoinPath(const CString& strFolder, const CString& strName);

// The folder part and the last component of a path: "/a/b" gives "/a" and "b", "/b" gives "/"
// and "b", a bare "b" gives "." and "b". A path that ends in a separator gives an empty name.
void SplitPath(const CString& strPath, CString& strFolder, CString& strName);

// The components of a path in order, without the empty ones and "." ("/a//./b/" gives "a" and
// "b"); ".." is kept for the caller to judge.
std::vector<CString> PathComponents(const CString& strPath);
