// The native path separator, used wherever the program joins a folder and a name.
#pragma once

inline constexpr char g_chPathSeparator = '/';

// Whether a byte separates folders in a path. Here only "/" does: "\\" is an ordinary byte of a
// name (a Windows build counts both).
inline constexpr bool IsPathSeparator(char ch) {
    return ch == g_chPathSeparator;
}

#include "platform/ByteString.h"

#include <vector>

// folder + separator + name, with no second separator when the folder already ends in one
// (a file-system root such as "/").
CString JoinPath(const CString& strFolder, const CString& strName);

// The folder part and the last component of a path: "/a/b" gives "/a" and "b", "/b" gives "/"
// and "b", a bare "b" gives "." and "b". A path that ends in a separator gives an empty name.
void SplitPath(const CString& strPath, CString& strFolder, CString& strName);

// The components of a path in order, without the empty ones and "." ("/a//./b/" gives "a" and
// "b"); ".." is kept for the caller to judge.
std::vector<CString> PathComponents(const CString& strPath);
