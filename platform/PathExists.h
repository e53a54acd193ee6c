#pragma once

#include "platform/ByteString.h"

// Whether anything exists at the path (a file or a folder), following links.
bool PathFileExists(const CString& strPath);
// Whether the path names a folder (following links).
bool IsExistingFolder(const CString& strPath);

// What a path names, following links.
enum class EPathKind {
    Missing,
    RegularFile,
    Folder,
    // A FIFO, socket or device.
    Other,
};
// Sets kind and returns 0, or returns the errno of the failure (ENOENT: kind is Missing).
int PathKindOf(const CString& strPath, EPathKind& kind);
// Whether the folder can be listed: 0, or the errno of the failure.
int CanListFolder(const CString& strFolder);
// Whether the file can be opened for reading: 0, or the errno of the failure.
int CanReadFile(const CString& strPath);
