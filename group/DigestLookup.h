// The digest cache as one run of the grouped engine sees it: the key of each walked file (its
// file system, inode, size and both times, as the walk saw them), the digests found under it,
// and the digests the run computed, stored at the end of the run in one go, on the engine's
// thread, never on the reading threads.
//
// Only files that are safe to remember get a key: on a file system that keeps change times
// (CFileSystemIdentity::bChangeTimeKept), and changed last at least the cache's settle time
// before the run started. Such a file cannot change again without a later change time, so an
// entry stored under its key holds what it held then; should it change while it is read, the
// digest goes under a key it can never show again.
#pragma once

#include "cache/DigestCache.h"
#include "group/TreeWalk.h"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class CRunDigests {
public:
    // pCache may be null or off: then nothing is found and nothing stored.
    CRunDigests(CDigestCache* pCache, const CWalkedFiles& files);

    bool IsOn() const { return m_pCache && m_pCache->IsOn(); }
    // Looks up the files (walk positions) not looked up before, in one batch.
    void LookUp(const std::vector<std::size_t>& fileIndices);
    // What the cache holds of a file looked up (null when nothing).
    const CCachedDigests* Found(std::size_t nFile) const;
    // Notes a digest the run computed of a file it read whole (on the engine's thread).
    void Computed(std::size_t nFile, const CCachedDigests& digests);
    // Stores what was computed, with what was found of the same files.
    void Flush();

private:
    // The key of a file, or none when it is not safe to remember.
    std::optional<CDigestKey> KeyOf(std::size_t nFile);

    CDigestCache* m_pCache;
    const CWalkedFiles& m_files;
    // By device: the file system's id, or none where its change times are not kept.
    std::unordered_map<std::uint64_t, std::optional<std::uint64_t>> m_fileSystems;
    // By walk position: 0 not looked up, 1 looked up and nothing found, else 2 + the position
    // in m_found of what was found.
    std::vector<std::uint32_t> m_lookup;
    std::vector<CCachedDigests> m_found;
    std::unordered_map<std::size_t, CCachedDigests> m_computed;
};
