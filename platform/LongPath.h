// Opening a path of any length. The system refuses a path of PATH_MAX bytes or more in one
// call (ENAMETOOLONG); such a path is opened in pieces, each piece relative to the folder the
// previous one reached, with the same meaning as one open of the whole path would have.
#pragma once

#include "platform/FileDescriptor.h"

// openat(nDirFd, pszPath, nFlags) for a path of any length. Every folder on the way is
// resolved as one open would resolve it; nFlags apply to the last component only. Returns a
// closed descriptor, with errno set, on failure.
CFileDescriptor OpenAtAnyLength(int nDirFd, const char* pszPath, int nFlags);
