// A path taken apart for an action that must not be redirected: its parent folder, opened with
// no symbolic link followed anywhere on the way, and the last component's name in it. Whatever
// happens to the path's folders afterwards (a folder swapped for a link, renamed, replaced), an
// action made relative to the parent descriptor stays in the folder that was checked.
#pragma once

#include "platform/ByteString.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

class CResolvedPath {
public:
    // Opens the parent folder of strPath, every component resolved without following a link
    // (one kernel call where the system offers it, else a walk that opens one component at a
    // time with O_NOFOLLOW). Returns 0, or the errno of the failure: ELOOP where a component is
    // a symbolic link, ENOENT or ENOTDIR where one is gone or no folder. A path that ends in a
    // separator, ".", ".." or nothing names no entry and is refused with EINVAL.
    int Resolve(const CString& strPath);

    int ParentFd() const { return m_parent.Get(); }
    // The last component: the entry's name in its parent folder.
    const CString& Name() const { return m_strName; }

    // The identity of what the name stands for now, the name itself when it is a link.
    int IdentityNow(CFileIdentity& identity) const;
    // Opens the entry for reading: a regular file only, never through a link, never blocking
    // on a FIFO. Returns 0 or the errno of the failure (EINVAL for anything but a file).
    int OpenForReading(CFileDescriptor& fd) const;
    // Removes the entry (a file; a folder is refused with EISDIR).
    int Unlink() const;

private:
    CFileDescriptor m_parent;
    CString m_strName;
};

// Opens a folder for use as the parent of later calls (following links: the caller named it).
// Returns 0 or the errno of the failure.
int OpenFolder(const CString& strFolder, CFileDescriptor& fd);

// Tests only: resolve by the component walk even where the kernel's single call exists.
void SetResolveByWalk(bool bWalk);
