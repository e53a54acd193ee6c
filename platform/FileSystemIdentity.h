// Which file system a file lies on, beyond its device number: device numbers are handed out
// again (a stick plugged in again, a tmpfs mounted anew), so a record about a file that is to
// outlive the mount names the file system by what it reports of itself too.
#pragma once

#include <cstdint>

struct CFileSystemIdentity {
    // The file system's id (statfs f_fsid: most derive it from the volume's UUID) and type.
    std::uint64_t nFsid = 0;
    std::uint32_t nType = 0;
    // Whether the type is one known to keep a change time (ctime) of its own, in nanoseconds,
    // that every change of a file's contents or times moves on, and stable inode numbers: the
    // local file systems of Linux (ext2/3/4, XFS, Btrfs, F2FS, bcachefs, ZFS, tmpfs). FAT and
    // its kin report the modification time as the change time and number files anew on every
    // mount; network and FUSE file systems report what the other side says.
    bool bChangeTimeKept = false;
};

// The file system of pszName in the open folder nDirFd (AT_FDCWD: a full path), without
// following a link. False when it cannot be asked.
bool FileSystemIdentityAt(int nDirFd, const char* pszName, CFileSystemIdentity& identity);
