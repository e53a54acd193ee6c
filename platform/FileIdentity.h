// What makes a file the file the search saw: its identity (device and inode: two paths with
// one identity, such as hard links or a folder reached through a bind mount, are one file) and
// the size and modification time it had then, so that a later action can tell whether the
// path still names that file, unchanged.
#pragma once

#include "platform/ByteString.h"

#include <compare>
#include <cstdint>

struct CFileIdentity {
    std::uint64_t nDevice = 0;
    std::uint64_t nInode = 0;
    std::int64_t nSize = -1;
    // Modification time in nanoseconds since the epoch.
    std::int64_t nModifiedNs = 0;

    // Whether anything was recorded (a default identity names no file).
    bool IsKnown() const { return nSize >= 0; }
    // The same file: same device and inode, whatever its size or time.
    bool SameFileAs(const CFileIdentity& other) const {
        return nDevice == other.nDevice && nInode == other.nInode;
    }
    // The same file, unchanged since this identity was recorded.
    bool operator==(const CFileIdentity&) const = default;
};

// The identity of what the path names, without following a link in its last component.
// False, with errno set, when nothing can be asked about it.
bool FileIdentityOf(const CString& strPath, CFileIdentity& identity);
// The identity of an open descriptor.
bool FileIdentityOfDescriptor(int fd, CFileIdentity& identity);
