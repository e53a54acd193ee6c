// Deleting, copying and moving one file on the user's request. None of them ever overwrites an
// existing file, and none leaves a partial file under the target's name, even when the process
// is killed part-way: a copy is written to an unnamed file in the target folder and gets its
// name only once it is complete. Copies keep the permission bits, the times, the owner where
// the process may set it, and the holes of a sparse file. Each returns 0 on success or the
// errno value that explains the failure (ErrnoText gives it in words).
#pragma once

#include "platform/ByteString.h"

#include <cstdint>

// Removes the file.
int DeleteFileAt(const CString& strPath);
// Copies the file into a new file at strTarget, which must not exist yet.
int CopyFileNoReplace(const CString& strSource, const CString& strTarget);
// Moves the file to strTarget, which must not exist yet; across file systems by a copy that
// replaces nothing, then the removal of the source.
int MoveFileNoReplace(const CString& strSource, const CString& strTarget);

// Copies the open regular file nSource into a new entry strName of the folder nTargetFolder.
int CopyOpenFileInto(int nSource, int nTargetFolder, const CString& strName);
// Moves the entry strSourceName of nSourceFolder to strTargetName in nTargetFolder, replacing
// nothing. Across file systems the file is copied, and its source name removed only while it
// still names the copied file; if that fails the copy goes again, so the file stands in one
// place.
int MoveEntryNoReplace(int nSourceFolder, const CString& strSourceName, int nTargetFolder,
                       const CString& strTargetName);

// Tests only: called after each piece of a copy with the bytes copied so far (null: none).
using FnCopyProgress = void (*)(std::int64_t nCopied);
void SetCopyProgressHook(FnCopyProgress pfnHook);
// Tests only: write copies under a hidden temporary name, as on file systems that cannot make
// an unnamed file.
void SetCopyByTemporaryName(bool bTemporaryName);
