// Names made and replaced relative to open folders: a second name for a file (a hard link),
// a name renamed over another, and the folders a new path needs. Each returns 0 or the errno
// of the failure.
#pragma once

#include "platform/ByteString.h"

// Makes strNewName in nNewFolder another name of strName in nFolder (never following a link
// and never replacing an entry: EEXIST when the new name is taken).
int LinkEntryAt(int nFolder, const CString& strName, int nNewFolder, const CString& strNewName);
// Renames strFrom over strTo, both in nFolder: strTo is replaced in one step, so the name
// always names either the old or the new file.
int RenameOverAt(int nFolder, const CString& strFrom, const CString& strTo);
// Whether a rename failed with nError because the file system lacks the flag asked for
// (RENAME_NOREPLACE, RENAME_EXCHANGE: FUSE, some network file systems), not because of the
// files.
bool RenameFlagUnsupported(int nError);
// Renames strFrom to strTo, both in nFolder, never replacing an entry (EEXIST when strTo is
// taken). Where the file system cannot rename without replacing, strTo is made as a second
// name of the file (which fails on a taken name) and strFrom removed. Where it has no second
// names either, bPlainWhereNoLinks allows a plain rename once strTo was found free: only for a
// private name that nothing else makes; otherwise that error is returned.
int RenameNoReplaceAt(int nFolder, const CString& strFrom, const CString& strTo,
                      bool bPlainWhereNoLinks = false);
// Swaps the entries strFirst and strSecond of nFolder in one step. EINVAL (or EOPNOTSUPP,
// ENOSYS) where the file system cannot.
int ExchangeEntriesAt(int nFolder, const CString& strFirst, const CString& strSecond);
// Removes the entry strName of nFolder (a file, never a folder).
int UnlinkEntryAt(int nFolder, const CString& strName);
// Makes a new file holding strText (EEXIST when the name is taken: nothing is replaced).
int WriteNewFile(const CString& strPath, const CString& strText);
// Makes the folder and every missing folder above it (as "mkdir -p"); an existing folder is
// fine.
int MakeFolderPath(const CString& strFolder);
