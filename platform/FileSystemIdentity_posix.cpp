#include "platform/FileDescriptor.h"
#include "platform/FileSystemIdentity.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/statfs.h>

namespace {

// statfs f_type of the file systems whose change times and inode numbers can be relied on.
constexpr std::array<std::uint32_t, 8> CHANGE_TIME_KEPT = {
    0xEF53u,     // ext2, ext3, ext4
    0x58465342u, // XFS
    0x9123683Eu, // Btrfs
    0xF2F52010u, // F2FS
    0xCA451A4Eu, // bcachefs
    0x2FC12FC1u, // ZFS
    0x01021994u, // tmpfs
    0x858458F6u, // ramfs
};

} // namespace

bool FileSystemIdentityAt(int nDirFd, const char* pszName, CFileSystemIdentity& identity) {
    // O_PATH: nothing is read and no device is opened, and a link is not followed.
    const CFileDescriptor fd(openat(nDirFd, pszName, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct statfs fs {};
    if (!fd || fstatfs(fd.Get(), &fs) != 0)
        return false;
    int nWords[2] = {};
    static_assert(sizeof(fs.f_fsid) == sizeof(nWords));
    std::memcpy(nWords, &fs.f_fsid, sizeof(nWords));
    identity.nFsid = static_cast<std::uint64_t>(static_cast<std::uint32_t>(nWords[0])) << 32 |
                     static_cast<std::uint32_t>(nWords[1]);
    identity.nType =
        static_cast<std::uint32_t>(static_cast<unsigned long>(fs.f_type) & 0xffffffffu);
    identity.bChangeTimeKept = std::find(CHANGE_TIME_KEPT.begin(), CHANGE_TIME_KEPT.end(),
                                         identity.nType) != CHANGE_TIME_KEPT.end();
    return true;
}
