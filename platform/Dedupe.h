// Sharing the storage of two equal files where the file system can (copy-on-write file systems
// such as Btrfs and XFS): the kernel compares both ranges itself, under its own locks, and
// shares the blocks only when every byte is equal.
#pragma once

#include <cstdint>

enum class EDedupeOutcome {
    // Every byte of the destination now shares the source's storage.
    Shared,
    // The kernel found the ranges different; nothing was changed.
    Differs,
    // The file system cannot share storage (tmpfs, ext4...).
    NotSupported,
    // Another failure; nError says which.
    Failed,
};

struct CDedupeResult {
    EDedupeOutcome outcome = EDedupeOutcome::Failed;
    int nError = 0;
};

// Shares the first nLength bytes of nSourceFd (open for reading) into nDestFd (open for
// writing, or for reading where the kernel allows it to the file's owner), range by range.
CDedupeResult DedupeWholeFile(int nSourceFd, int nDestFd, std::int64_t nLength);
