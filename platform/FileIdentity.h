// What makes a file the file the search saw: its identity (device and inode: two paths with
// one identity, such as hard links or a folder reached through a bind mount, are one file) and
// the size and modification time it had then, so that a later action can tell whether the
// path still names that file, unchanged.
#pragma once

#include "platform/ByteString.h"

#include <compare>
#include <cstdint>
#include <unordered_set>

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
// The identity of what the path leads to, every link on it followed (a folder the user named).
bool FileIdentityFollowingLinks(const CString& strPath, CFileIdentity& identity);
// The identity of an open descriptor.
bool FileIdentityOfDescriptor(int fd, CFileIdentity& identity);
// The identity of pszName in the open folder nDirFd, without following a link, and its file
// type and mode bits (st_mode); with pnChangedNs, also its change time (ctime) in nanoseconds
// since the epoch, which no one can set back: any write or change of its times moves it on.
bool FileIdentityAt(int nDirFd, const char* pszName, CFileIdentity& identity, unsigned& nMode,
                    std::int64_t* pnChangedNs = nullptr);

// Whether a file type and mode (as FileIdentityAt gives it) is a regular file, or a folder.
bool IsRegularFileMode(unsigned nMode);
bool IsFolderMode(unsigned nMode);

// The size of what the path leads to, every link on it followed, for a path of any length.
// False, with errno set, when nothing can be asked about it.
bool FileSizeFollowingLinks(const CString& strPath, std::int64_t& nSize);

// The files met so far, by device and inode: one file reached by several paths (hard links, a
// folder seen again through a bind mount) is met once.
class CFileIdentitySet {
public:
    // True when the file had not been met before (it is now).
    bool Insert(const CFileIdentity& identity) {
        return m_seen.insert(Key{identity.nDevice, identity.nInode}).second;
    }
    bool Contains(const CFileIdentity& identity) const {
        return m_seen.count(Key{identity.nDevice, identity.nInode}) != 0;
    }
    void Clear() { m_seen.clear(); }

private:
    struct Key {
        std::uint64_t nDevice;
        std::uint64_t nInode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return static_cast<std::size_t>(key.nInode * 0x9E3779B97F4A7C15ull ^ key.nDevice);
        }
    };
    std::unordered_set<Key, KeyHash> m_seen;
};
