// The digest cache as one run of the grouped engine sees it: the key of each walked file (its
// file system, inode, size and both times, as the walk saw them), the digests found under it,
// and the digests the run computed.
//
// The cache costs the run as little time as it can: it is opened, and its entries read into
// memory, on a thread of its own while the tree is walked; the digests the reading threads
// compute are handed over as each file is read whole, and written in batches by another
// thread while the others are read, so that what is left to write when the reading ends is
// one small batch. The reading threads only append to a list.
//
// Only files that are safe to remember get a key: on a file system that keeps change times
// (CFileSystemIdentity::bChangeTimeKept), and changed last at least the cache's settle time
// before the run started. Such a file cannot change again without a later change time, so an
// entry stored under its key holds what it held then; should it change while it is read, the
// digest goes under a key it can never show again.
#pragma once

#include "cache/DigestCache.h"
#include "group/TreeWalk.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class CRunDigests {
public:
    // Digests computed before the writing thread writes them.
    static constexpr std::size_t WRITE_BATCH = 4096;

    // pCache may be null or off: then nothing is found and nothing stored. A cache made to be
    // opened later (CDigestCache::EOpenWhen::Later) is opened here, and its entries read, on a
    // thread of its own: made before the walk, the run walks meanwhile. files is the walk's
    // list, read from the first call of IsOn on.
    CRunDigests(CDigestCache* pCache, const CWalkedFiles& files);
    CRunDigests(const CRunDigests&) = delete;
    CRunDigests& operator=(const CRunDigests&) = delete;
    // Writes what is left, as Flush does.
    ~CRunDigests();

    // Whether the cache is in use. The first call (on the engine's thread, once the walk is
    // done) waits for the cache to be opened, and ends the reading of its entries where it
    // stands: the keys beyond are asked of the file.
    bool IsOn();
    // Looks up the files (walk positions) not looked up before, in one batch (engine's thread).
    void LookUp(const std::vector<std::size_t>& fileIndices);
    // What the cache holds of a file looked up (null when nothing).
    const CCachedDigests* Found(std::size_t nFile) const;
    // Notes a digest the run computed of a file it read whole, with what was found of it; on
    // any thread, never while LookUp runs. Each file is computed once a run.
    void Computed(std::size_t nFile, const CCachedDigests& digests);
    // Writes what is not yet written and waits for it (engine's thread, at the end of the run).
    void Flush();

private:
    // Opens the cache and reads its entries, until m_bStopPreload.
    void Load();
    // Writes batches as they fill, until m_bFinish.
    void WriteLoop();
    // Stores a batch of computed digests, under the keys their files have (m_cacheMutex held).
    void Write(std::vector<std::pair<std::size_t, CCachedDigests>>& batch);
    // The key of a file, or none when it is not safe to remember (m_cacheMutex held).
    std::optional<CDigestKey> KeyOf(std::size_t nFile);

    CDigestCache* m_pCache;
    const CWalkedFiles& m_files;
    // Set by the first IsOn, once the cache is open: read by every thread after that.
    bool m_bReady = false;
    bool m_bOn = false;
    // Opening ran out of memory (set by Load).
    bool m_bLoadFailed = false;

    // The cache and m_fileSystems are used by the engine's thread (LookUp) and the writing
    // thread, one at a time; before IsOn, by the loading thread alone.
    std::mutex m_cacheMutex;
    // By device: the file system's id, or none where its change times are not kept.
    std::unordered_map<std::uint64_t, std::optional<std::uint64_t>> m_fileSystems;
    std::atomic<bool> m_bStopPreload{false};

    // By walk position: 0 not looked up, 1 looked up and nothing found, else 2 + the position
    // in m_found of what was found. Written by LookUp alone.
    std::vector<std::uint32_t> m_lookup;
    std::vector<CCachedDigests> m_found;

    // Digests computed and not yet taken by the writing thread.
    std::mutex m_pendingMutex;
    std::condition_variable m_pendingChanged;
    std::vector<std::pair<std::size_t, CCachedDigests>> m_pending;
    bool m_bFinish = false;

    // Last, so that they end before anything they use.
    std::jthread m_loader;
    std::jthread m_writer;
};
