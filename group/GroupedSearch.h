// The grouped engine of twinsift-cli: walks the tree once, then decides equality by the same
// rule as each comparison method, reading every candidate file as few times as it can:
//   name   equal file names, compared as bytes; no file is read.
//   crc    equal size and equal CRC-32 (CCrc32); empty files are never duplicates.
//   bytes  equal size and equal bytes; empty files are never duplicates. The files of one
//          size are read side by side, block by block, and split wherever their bytes differ:
//          the first block is 4 KiB, where most differ, and every file is opened and read
//          once. Families too large to read side by side are first split by a 64-bit hash of
//          their first 4 KiB, then of their whole contents. Every pair reported has been
//          compared byte by byte.
//   md5    equal MD5 digests (Md5Context) among files of equal size; files of different
//          sizes are not compared, as their digests can only be equal by a collision. Empty
//          files are duplicates of each other.
// Reads are sequential, in page-aligned blocks; same-size candidates are read in inode order,
// on every core; where they are not cached, on at least ReadThreadCount threads, so that a
// disk has many reads to serve at once, and each block of a family's files is asked for from
// all of them before any is compared.
// The groups are those of the search worker: the representative is the first file in walk
// order, its duplicates follow in walk order, and groups come in the order the worker would
// create them (the walk position of their second file).
#pragma once

#include "cache/DigestCache.h"
#include "group/DuplicateGroups.h"
#include "group/TreeWalk.h"
#include "platform/ByteString.h"
#include "platform/FileIdentity.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A file of a decided group: its full path and the file the walk saw there.
struct CGroupedFile {
    CString strPath;
    CFileIdentity identity;
};

// Shared between the engine and the thread that shows its progress and stops it.
struct CGroupedProgress {
    // Set to stop: the engine ends soon with the groups it has fully decided.
    std::atomic<bool> bStop{false};
    std::atomic<std::int64_t> nListed{0};
    std::atomic<bool> bWalkDone{false};
    // Files to read and files read, over all reading stages.
    std::atomic<std::int64_t> nToRead{0};
    std::atomic<std::int64_t> nRead{0};

    // For a front end that shows the search as it goes; each may be left empty.
    // Called on the engine's threads between files; it may block there (a pause) and may set
    // bStop.
    std::function<void()> fnCheckpoint;
    // Called once the walk has ended, with the number of files and their full paths by walk
    // position.
    std::function<void(std::size_t nFiles, const std::function<CString(std::size_t)>& fnPath)>
        fnWalked;
    // Called for every group as soon as it is decided, possibly on several threads at once:
    // the representative (the group's first file in walk order) and its duplicates in walk order.
    std::function<void(const CGroupedFile& representative,
                       const std::vector<CGroupedFile>& duplicates)>
        fnGroup;
};

struct CGroupedResult {
    CDuplicateGroups groups;
    // Files that had to be read but could not be (or changed while they were read); they are
    // in no group.
    std::size_t nUnreadable = 0;
    // Some work ran out of memory: families it had to decide may be missing.
    bool bIncomplete = false;
    // Folders the walks left out (the program's own output) and folders they could not list.
    std::vector<CString> leftOutFolders;
    std::vector<CString> unlistedFolders;
};

// What one search looks at: folders and files named directly, walked in the order given, and
// which of the walked files take part.
struct CSearchInputs {
    struct CRoot {
        CString strPath;
        // A file named directly: it takes part itself, as though found in its folder.
        bool bFile = false;
    };
    std::vector<CRoot> roots;
    bool bRecursive = false;
    // Empty: every file takes part.
    WalkFilter fnFilter;
    // Folders no walk enters.
    CWalkExclusions exclusions;
};

// Runs the whole search over several folders and files: one walk after another, in the order
// of the roots, and one grouping over all they found. With a cache (pCache, when on), the MD5
// and CRC-32 methods take the digests it holds of unchanged files instead of reading them, the
// byte method splits families whose cached digests differ before it compares them byte by
// byte (equal digests are never taken for equal bytes), and the digests of files read whole
// are stored at the end.
CGroupedResult RunGroupedSearch(const CSearchInputs& inputs, int nMethod,
                                CGroupedProgress& progress, bool bHardLinks = false,
                                CDigestCache* pCache = nullptr);
// Runs the whole search. A file reached by several paths (hard links, a folder seen again
// through a bind mount) takes part once, by its first path in walk order; with bHardLinks its
// other paths take part too, as duplicates of it. May throw std::bad_alloc.
CGroupedResult RunGroupedSearch(const CString& strFolder, bool bRecursive, int nMethod,
                                CGroupedProgress& progress, bool bHardLinks = false,
                                CDigestCache* pCache = nullptr);
