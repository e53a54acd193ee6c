#pragma once

#include "platform/ByteString.h"

// Whether anything exists at the path (a file or a folder), following links.
bool PathFileExists(const CString& strPath);
// Whether the path names a folder (following links).
bool IsExistingFolder(const CString& strPath);
