// A file system that can share storage between files, for the tests of reflinks: a Btrfs
// image made in a temporary folder and mounted through a loop device, unmounted and removed
// afterwards. Making it needs root, a free loop device and btrfs-progs; where one is missing,
// IsMounted() is false and SkipReason() says which.
#pragma once

#include "tests/support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

class CBtrfsImage {
public:
    // nBytes: the image's size (a sparse file: only what is written takes room on the disk).
    explicit CBtrfsImage(std::int64_t nBytes = DEFAULT_BYTES);
    CBtrfsImage(const CBtrfsImage&) = delete;
    CBtrfsImage& operator=(const CBtrfsImage&) = delete;
    ~CBtrfsImage();

    bool IsMounted() const { return m_bMounted; }
    // The mounted file system's top folder.
    const std::string& Path() const { return m_strMount; }
    const std::string& SkipReason() const { return m_strSkip; }

    // Room enough for mkfs.btrfs with its default profiles and a few files of some MiB.
    static constexpr std::int64_t DEFAULT_BYTES = std::int64_t{128} << 20;

private:
    CTempDir m_dir;
    std::string m_strImage;
    std::string m_strMount;
    std::string m_strSkip;
    bool m_bMounted = false;
};

// One run of a file's storage as FIEMAP reports it: the file offset, where the bytes lie on
// the device, how many, and whether the file system marks them shared with another file.
struct CFileExtent {
    std::uint64_t nLogical = 0;
    std::uint64_t nPhysical = 0;
    std::uint64_t nLength = 0;
    bool bShared = false;
    bool operator==(const CFileExtent&) const = default;
};

// The file's extents in file order, runs that continue one another on the device joined into
// one (two files that share their storage then have the same list, however each was split).
// Empty when the file cannot be opened or mapped, or has no storage.
std::vector<CFileExtent> FileExtents(const std::string& strPath);

// Whether every extent of the file is marked shared with another file.
bool AllExtentsShared(const std::string& strPath);
