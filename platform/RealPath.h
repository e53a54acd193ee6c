// Folders and files as the user names them: the part the user typed may pass through links,
// ".", ".." and repeated separators; the program resolves it once, at the start, to the real
// folder it leads to, so that every spelling of one folder gives the same search and the
// same plan.
#pragma once

#include "platform/ByteString.h"

// The real path of strPath: absolute, every link on it followed, no ".", ".." or empty
// component. A path too long for the system to resolve in one piece is made absolute and
// its "." and ".." components taken lexically instead. Returns 0 or the errno of the failure.
int RealPathOf(const CString& strPath, CString& strReal);
// The real path of a folder to search, or the path as given when it has none (it is gone, or
// cannot be read), so that the walk reports the failure as it would have.
CString RealPathOrAsGiven(const CString& strPath);

// The path made absolute with "." and empty components dropped and ".." taken lexically: what
// the path means when no component on it is a link.
CString LexicalAbsolutePath(const CString& strPath);
