#pragma once

#include "platform/ByteString.h"

#include <string_view>

// The file name of a path: the text after its last folder separator (IsPathSeparator), or the
// whole path when it holds none. Both engines take names by this one rule.
std::string_view FileNameOf(std::string_view strPath);

// Method 0: compares the two file names byte by byte as unsigned values, case-sensitively.
// Folders, sizes and contents play no part, and no file is opened.
int CompareByName(const CString& path, const CString& representative);
