#include "group/GroupedSearch.h"

#include "engine/CompareByName.h"
#include "engine/CompareMethod.h"
#include "engine/Crc32.h"
#include "engine/Md5Lanes.h"
#include "group/DigestLookup.h"
#include "group/FileContent.h"
#include "group/Md5Files.h"
#include "group/ParallelFor.h"
#include "group/TreeWalk.h"
#include "platform/ReadAdvice.h"
#include "platform/ResourceLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// Bytes compared before whole files are: most same-size files differ early.
constexpr std::size_t PREFIX_BYTES = 4096;
// The bytes a stage reads of every file: all of them.
constexpr std::int64_t WHOLE_FILE = std::numeric_limits<std::int64_t>::max();
// Files a reading stage looks at first to tell whether its files are cached.
constexpr std::size_t CACHE_PROBES = 8;
// Files of one family read side by side at most; larger families are split by hash first.
// Fewer when the descriptor limit leaves less room.
constexpr std::size_t MAX_SIDE_BY_SIDE = 64;
// Descriptors kept free of side-by-side reading, for whatever else the process opens.
constexpr std::size_t DESCRIPTOR_RESERVE = 8;
// Memory for the blocks of one side-by-side comparison, and the bounds of one block.
constexpr std::size_t SIDE_BY_SIDE_MEMORY = 1u << 20;
constexpr std::size_t MIN_BLOCK = 16u << 10;
constexpr std::size_t MAX_BLOCK = 256u << 10;
// The block of whole-file hashing.
constexpr std::size_t HASH_BLOCK = 256u << 10;

// Files (indices into the walk) judged equal so far, in walk order.
using Family = std::vector<std::size_t>;

// Keys a reading stage need not read: fnCached gives the key of a file where it is known
// already (from the digest cache), and fnComputed is told every key the stage read of a whole
// file, as soon as it is read, on the thread that read it. Either may be empty.
template <typename Key>
struct CKeySource {
    std::function<bool(std::size_t nFile, Key& key)> fnCached;
    std::function<void(std::size_t nFile, const Key& key)> fnComputed;
};

// How reading one family side by side ended.
enum class ESideBySide {
    Decided,
    Stopped,
    // A file could not be opened for want of a free descriptor: nothing is decided, and the
    // family is read again later with fewer files open at once.
    NoDescriptors,
    // Not read at all: stopped before it, or out of memory for its blocks.
    NotRun,
};

// Files one reading thread may hold open at once: what the descriptor limit leaves beyond
// those open now and a reserve, shared by the threads; never fewer than two.
std::size_t SideBySideLimit(unsigned nThreads) {
    const std::size_t nLimit = OpenFileLimit();
    const std::size_t nUsed = OpenFileCount() + DESCRIPTOR_RESERVE;
    const std::size_t nFree = nLimit > nUsed ? nLimit - nUsed : 0;
    return std::clamp<std::size_t>(nFree / std::max(nThreads, 1u), 2, MAX_SIDE_BY_SIDE);
}

// The stop request of the run's reads: the run's flag, and the front end's checkpoint where
// there is one, so that a pause or a stop takes hold within a long read too.
CReadStop ReadStopOf(CGroupedProgress& progress) {
    if (!progress.fnCheckpoint)
        return CReadStop(progress.bStop);
    return CReadStop([&progress] {
        progress.fnCheckpoint();
        return progress.bStop.load(std::memory_order_relaxed);
    });
}

class CGroupedSearch {
public:
    // Without bHardLinks, a file reached again by another path (same device and inode) takes
    // no part: one file is never its own duplicate, and its first path in walk order stands.
    CGroupedSearch(const CWalkedFiles& files, CGroupedProgress& progress, bool bHardLinks,
                   CRunDigests& digests)
        : m_files(files), m_progress(progress), m_digests(digests), m_stop(ReadStopOf(progress)),
          m_unreadable(files.size(), 0), m_sameAsEarlier(files.size(), 0),
          m_nThreads(ReadThreadCount()), m_nMaxSideBySide(SideBySideLimit(m_nThreads)) {
        if (bHardLinks)
            return;
        CFileIdentitySet seen;
        for (std::size_t i = 0; i < files.size(); ++i)
            m_sameAsEarlier[i] = seen.Insert(files[i].Identity()) ? 0 : 1;
    }

    std::vector<Family> ByName() const;
    // Families of two or more files of equal size; with bEmpty false, empty files are left
    // out. Files whose size could not be had are unreadable.
    std::vector<Family> BySize(bool bEmpty);
    // Splits every family by a key read from each file (in inode order, on the reading threads).
    // fnKey(nFile, nThread, key) returns false when the file cannot be read. States are made
    // per thread by fnState. The key is read from the first nKeyBytes of each file.
    template <typename Key, typename State, typename FnState, typename FnKey>
    std::vector<Family> SplitByKey(const std::vector<Family>& families, FnState&& fnState,
                                   FnKey&& fnKey, std::int64_t nKeyBytes = WHOLE_FILE,
                                   const CKeySource<Key>& source = {});
    // The same, where fnRead(order, keys, outcome, fnKeyRead) reads the keys of the files at the
    // positions of order (inode order) on the reading threads, setting outcome to 1 (read),
    // 2 (not readable) or 3 (no descriptor was free) and leaving 0 for files it did not reach
    // before a stop, and calls fnKeyRead(i) on the reading thread for every position i it read.
    // Files with 3 are read again afterwards, one at a time, by fnReadOne(nFile, key). Files
    // whose keys source knows are not read.
    template <typename Key, typename FnRead, typename FnReadOne>
    std::vector<Family> SplitByKeys(const std::vector<Family>& families, FnRead&& fnRead,
                                    FnReadOne&& fnReadOne, std::int64_t nKeyBytes = WHOLE_FILE,
                                    const CKeySource<Key>& source = {});
    // Splits by MD5 digest, eight files at a time on each thread where the processor allows;
    // digests the cache holds are not read again.
    std::vector<Family> SplitByMd5(const std::vector<Family>& families);
    // Splits by CRC-32 (by CCrc32, as the comparison method computes it), likewise.
    std::vector<Family> SplitByCrc(const std::vector<Family>& families);
    // Splits families whose members all have cached digests of one kind by those digests:
    // files whose digests differ differ. Files whose digests are equal are still to be
    // compared byte by byte.
    std::vector<Family> SplitByCachedDigests(const std::vector<Family>& families);
    // Splits families of same-size files by their whole contents, byte by byte.
    std::vector<Family> SplitByContent(const std::vector<Family>& families);

    // Sets up a reading stage whose files are read in this order, each up to its first
    // nBytes: whether they come from storage, as far as a sample of them tells (a file whose
    // last byte needed is not cached; an earlier stage may have read its first ones), and
    // the threads to read them: ReadThreadCount from storage, where many reads in flight pay,
    // and every core when cached (a search run again over the same tree gains nothing from
    // more threads, only their cost).
    void StartStage(const std::vector<std::size_t>& order, std::int64_t nBytes);

    // Whether the run is to stop; a front end's checkpoint may hold the run here first.
    bool Stopped() const {
        if (m_progress.fnCheckpoint)
            m_progress.fnCheckpoint();
        return m_progress.bStop.load(std::memory_order_relaxed);
    }
    const CReadStop& Stop() const { return m_stop; }
    // Whether the file at a walk position is another path of a file met earlier (and so takes
    // no part).
    bool SameAsEarlier(std::size_t i) const { return m_sameAsEarlier[i] != 0; }
    // Hands a decided family to the front end that follows the run.
    void Report(Family family) const;
    std::size_t UnreadableCount() const {
        return static_cast<std::size_t>(std::count(m_unreadable.begin(), m_unreadable.end(), 1));
    }

private:
    // The families, among files of one family read side by side, into which their bytes
    // divide them.
    ESideBySide CompareSideBySide(const Family& family, std::vector<Family>& parts);
    // The same for a family of any size, read in batches of at most nBatch files.
    ESideBySide CompareLargeFamily(const Family& family, std::size_t nBatch,
                                   std::vector<Family>& result);
    // Reads again, one family at a time and with ever fewer files open at once, the families
    // that found no free descriptor.
    std::vector<Family> RetryWithFewerFiles(const std::vector<Family>& families);

    // Looks up every file of the families in the digest cache.
    void LookUpFamilies(const std::vector<Family>& families);

    const CWalkedFiles& m_files;
    CGroupedProgress& m_progress;
    CRunDigests& m_digests;
    const CReadStop m_stop;
    // One flag per file, written only by the thread that reads that file.
    std::vector<char> m_unreadable;
    // One flag per file: another path of a file met earlier in the walk.
    std::vector<char> m_sameAsEarlier;
    // The threads of the reading stage under way, and whether its files come from storage
    // (StartStage).
    unsigned m_nThreads;
    bool m_bFromStorage = true;
    std::size_t m_nMaxSideBySide;
};

// Families of two or more files with equal keys, from (key, file) pairs in walk order: sorted
// by key with the walk order kept within a key, runs of equal keys are the families. Sorting
// a flat array costs far less memory than a map of small vectors.
template <typename Key>
std::vector<Family> FamiliesOfEqualKeys(std::vector<std::pair<Key, std::size_t>>& keyed) {
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Family> families;
    for (std::size_t nStart = 0; nStart < keyed.size();) {
        std::size_t nEnd = nStart + 1;
        while (nEnd < keyed.size() && keyed[nEnd].first == keyed[nStart].first)
            ++nEnd;
        if (nEnd - nStart > 1) {
            Family family;
            family.reserve(nEnd - nStart);
            for (std::size_t i = nStart; i < nEnd; ++i)
                family.push_back(keyed[i].second);
            families.push_back(std::move(family));
        }
        nStart = nEnd;
    }
    return families;
}

void CGroupedSearch::Report(Family family) const {
    if (!m_progress.fnGroup || family.size() < 2)
        return;
    std::sort(family.begin(), family.end());
    const auto fileAt = [this](std::size_t nFile) {
        return CGroupedFile{m_files.Path(nFile), m_files[nFile].Identity()};
    };
    std::vector<CGroupedFile> duplicates;
    duplicates.reserve(family.size() - 1);
    for (std::size_t i = 1; i < family.size(); ++i)
        duplicates.push_back(fileAt(family[i]));
    m_progress.fnGroup(fileAt(family.front()), duplicates);
}

void CGroupedSearch::StartStage(const std::vector<std::size_t>& order, std::int64_t nBytes) {
    m_bFromStorage = false;
    const std::size_t nProbes = std::min(order.size(), CACHE_PROBES);
    for (std::size_t i = 0; i < nProbes; ++i) {
        const std::size_t nFile = order[i * order.size() / nProbes];
        CFileHandle file;
        // A file that cannot be opened tells nothing; its stage finds out why.
        const std::int64_t nSize = m_files[nFile].nSize;
        if (OpenForReading(m_files.Ref(nFile), nSize, file) &&
            !CachedAt(file.Get(), std::max<std::int64_t>(std::min(nSize, nBytes) - 1, 0))) {
            m_bFromStorage = true;
            break;
        }
    }
    m_nThreads = m_bFromStorage ? ReadThreadCount() : WorkerThreadCount();
}

std::vector<Family> CGroupedSearch::ByName() const {
    std::vector<std::pair<std::string_view, std::size_t>> byName;
    byName.reserve(m_files.size());
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (m_sameAsEarlier[i])
            continue;
        // The name by the rule of the name comparison: a walked name holds no separator.
        byName.emplace_back(FileNameOf(m_files[i].Name()), i);
    }
    return FamiliesOfEqualKeys(byName);
}

std::vector<Family> CGroupedSearch::BySize(bool bEmpty) {
    std::vector<std::pair<std::int64_t, std::size_t>> bySize;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        if (m_sameAsEarlier[i])
            continue;
        const std::int64_t nSize = m_files[i].nSize;
        if (nSize < 0)
            m_unreadable[i] = 1;
        else if (nSize > 0 || bEmpty)
            bySize.emplace_back(nSize, i);
    }
    return FamiliesOfEqualKeys(bySize);
}

template <typename Key, typename FnRead, typename FnReadOne>
std::vector<Family> CGroupedSearch::SplitByKeys(const std::vector<Family>& families,
                                                FnRead&& fnRead, FnReadOne&& fnReadOne,
                                                std::int64_t nKeyBytes,
                                                const CKeySource<Key>& source) {
    // The files to read, and those whose keys are known without reading.
    std::vector<std::size_t> order;
    std::vector<std::pair<std::size_t, Key>> known;
    for (const Family& family : families) {
        for (const std::size_t nFile : family) {
            Key key{};
            if (source.fnCached && source.fnCached(nFile, key))
                known.emplace_back(nFile, key);
            else
                order.push_back(nFile);
        }
    }
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_files[a].nInode < m_files[b].nInode;
    });
    m_progress.nToRead.fetch_add(static_cast<std::int64_t>(order.size()));
    StartStage(order, nKeyBytes);

    // Per position in order, then per known file after them: the key, and 0 not read
    // (stopped), 1 read (or known), 2 unreadable.
    std::vector<Key> keys(order.size() + known.size());
    std::vector<char> outcome(keys.size(), 0);
    // Every key read of a whole file goes to the source at once, while the others are read.
    const std::function<void(std::size_t)> fnKeyRead = [&](std::size_t i) {
        if (source.fnComputed && nKeyBytes == WHOLE_FILE)
            source.fnComputed(order[i], keys[i]);
    };
    fnRead(order, keys, outcome, fnKeyRead);
    // Files that found no free descriptor, and those that no thread finished for want of
    // memory, now that the reading threads hold neither. A file that runs out of memory here
    // ends the run as failed.
    for (std::size_t i = 0; i < order.size() && !Stopped(); ++i) {
        if (outcome[i] != 3 && outcome[i] != 0)
            continue;
        if (fnReadOne(order[i], keys[i])) {
            outcome[i] = 1;
            fnKeyRead(i);
        } else if (!Stopped())
            outcome[i] = 2;
        else
            outcome[i] = 0;
        if (outcome[i] != 0)
            m_progress.nRead.fetch_add(1, std::memory_order_relaxed);
    }
    std::vector<std::size_t> posOf(m_files.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        posOf[order[i]] = i;
        if (outcome[i] == 2)
            m_unreadable[order[i]] = 1;
    }
    for (std::size_t i = 0; i < known.size(); ++i) {
        const std::size_t nPos = order.size() + i;
        posOf[known[i].first] = nPos;
        keys[nPos] = known[i].second;
        outcome[nPos] = 1;
    }

    std::vector<Family> result;
    std::vector<std::pair<Key, std::size_t>> keyed;
    for (const Family& family : families) {
        const bool bDecided = std::none_of(family.begin(), family.end(), [&](std::size_t f) {
            return outcome[posOf[f]] == 0 || outcome[posOf[f]] == 3;
        });
        if (!bDecided)
            continue;
        keyed.clear();
        for (const std::size_t nFile : family)
            if (outcome[posOf[nFile]] == 1)
                keyed.emplace_back(keys[posOf[nFile]], nFile);
        for (Family& part : FamiliesOfEqualKeys(keyed))
            result.push_back(std::move(part));
    }
    return result;
}

template <typename Key, typename State, typename FnState, typename FnKey>
std::vector<Family>
CGroupedSearch::SplitByKey(const std::vector<Family>& families, FnState&& fnState, FnKey&& fnKey,
                           std::int64_t nKeyBytes, const CKeySource<Key>& source) {
    return SplitByKeys<Key>(
        families,
        [&](const std::vector<std::size_t>& order, std::vector<Key>& keys,
            std::vector<char>& outcome, const std::function<void(std::size_t)>& fnKeyRead) {
            std::vector<State> states;
            for (unsigned n = 0; n < m_nThreads; ++n)
                states.push_back(fnState());
            // Files left undecided by a lack of memory are read again afterwards.
            static_cast<void>(
                ParallelFor(order.size(), m_nThreads, [&](std::size_t i, unsigned nThread) {
                    if (Stopped())
                        return;
                    errno = 0;
                    if (fnKey(order[i], states[nThread], keys[i])) {
                        outcome[i] = 1;
                        fnKeyRead(i);
                    } else if (OutOfDescriptors()) {
                        outcome[i] = 3;
                        return;
                    } else if (Stopped()) {
                        // Cut short by the stop: undecided, not unreadable.
                        return;
                    } else {
                        outcome[i] = 2;
                    }
                    m_progress.nRead.fetch_add(1, std::memory_order_relaxed);
                }));
        },
        [&](std::size_t nFile, Key& key) {
            State state = fnState();
            return fnKey(nFile, state, key);
        },
        nKeyBytes, source);
}

void CGroupedSearch::LookUpFamilies(const std::vector<Family>& families) {
    if (!m_digests.IsOn())
        return;
    std::vector<std::size_t> all;
    for (const Family& family : families)
        all.insert(all.end(), family.begin(), family.end());
    m_digests.LookUp(all);
}

std::vector<Family> CGroupedSearch::SplitByCrc(const std::vector<Family>& families) {
    LookUpFamilies(families);
    CKeySource<std::uint32_t> source;
    if (m_digests.IsOn()) {
        source.fnCached = [this](std::size_t nFile, std::uint32_t& crc) {
            const CCachedDigests* pFound = m_digests.Found(nFile);
            if (!pFound || !pFound->nCrc)
                return false;
            crc = *pFound->nCrc;
            return true;
        };
        source.fnComputed = [this](std::size_t nFile, const std::uint32_t& crc) {
            CCachedDigests digests;
            digests.nCrc = crc;
            m_digests.Computed(nFile, digests);
        };
    }
    return SplitByKey<std::uint32_t, std::unique_ptr<CCrc32>>(
        families,
        [] {
            auto pCrc = std::make_unique<CCrc32>();
            pCrc->BuildTable();
            return pCrc;
        },
        [this](std::size_t nFile, std::unique_ptr<CCrc32>& pCrc, std::uint32_t& crc) {
            return FileCrc32(m_files.Ref(nFile), m_files[nFile].nSize, *pCrc, crc, m_stop);
        },
        WHOLE_FILE, source);
}

std::vector<Family> CGroupedSearch::SplitByCachedDigests(const std::vector<Family>& families) {
    if (!m_digests.IsOn())
        return families;
    LookUpFamilies(families);
    std::vector<Family> result;
    for (const Family& family : families) {
        auto fnAll = [&](auto fnHas) {
            return std::all_of(family.begin(), family.end(), [&](std::size_t nFile) {
                const CCachedDigests* pFound = m_digests.Found(nFile);
                return pFound && fnHas(*pFound);
            });
        };
        if (fnAll([](const CCachedDigests& d) { return d.md5.has_value(); })) {
            std::vector<std::pair<CMd5Digest, std::size_t>> keyed;
            for (const std::size_t nFile : family)
                keyed.emplace_back(*m_digests.Found(nFile)->md5, nFile);
            for (Family& part : FamiliesOfEqualKeys(keyed))
                result.push_back(std::move(part));
        } else if (fnAll([](const CCachedDigests& d) { return d.nCrc.has_value(); })) {
            std::vector<std::pair<std::uint32_t, std::size_t>> keyed;
            for (const std::size_t nFile : family)
                keyed.emplace_back(*m_digests.Found(nFile)->nCrc, nFile);
            for (Family& part : FamiliesOfEqualKeys(keyed))
                result.push_back(std::move(part));
        } else {
            result.push_back(family);
        }
    }
    return result;
}

std::vector<Family> CGroupedSearch::SplitByMd5(const std::vector<Family>& families) {
    LookUpFamilies(families);
    CKeySource<CMd5Digest> source;
    if (m_digests.IsOn()) {
        source.fnCached = [this](std::size_t nFile, CMd5Digest& digest) {
            const CCachedDigests* pFound = m_digests.Found(nFile);
            if (!pFound || !pFound->md5)
                return false;
            digest = *pFound->md5;
            return true;
        };
        source.fnComputed = [this](std::size_t nFile, const CMd5Digest& digest) {
            CCachedDigests digests;
            digests.md5 = digest;
            m_digests.Computed(nFile, digests);
        };
    }
    if (!Md5LanesAvailable()) {
        return SplitByKey<CMd5Digest, CAlignedBuffer>(
            families, [] { return CAlignedBuffer(HASH_BLOCK); },
            [this](std::size_t nFile, CAlignedBuffer& buffer, CMd5Digest& digest) {
                return FileMd5(m_files.Ref(nFile), m_files[nFile].nSize, buffer, digest, m_stop);
            },
            WHOLE_FILE, source);
    }
    return SplitByKeys<CMd5Digest>(
        families,
        [&](const std::vector<std::size_t>& order, std::vector<CMd5Digest>& digests,
            std::vector<char>& outcome, const std::function<void(std::size_t)>& fnKeyRead) {
            CMd5Job job;
            job.nCount = order.size();
            job.fnRef = [&](std::size_t i) { return m_files.Ref(order[i]); };
            job.fnSize = [&](std::size_t i) { return m_files[order[i]].nSize; };
            std::atomic<std::size_t> nNext{0};
            auto fnDone = [&](std::size_t i) {
                m_progress.nRead.fetch_add(1, std::memory_order_relaxed);
                if (outcome[i] == 1)
                    fnKeyRead(i);
            };
            // One task per thread, each hashing eight files at a time. Without memory for the
            // lane buffers, the files a thread did not finish are read again afterwards.
            static_cast<void>(ParallelFor(m_nThreads, m_nThreads, [&](std::size_t, unsigned) {
                HashFilesInLanes(job, nNext, m_stop, digests, outcome, fnDone);
            }));
        },
        [this](std::size_t nFile, CMd5Digest& digest) {
            CAlignedBuffer buffer(HASH_BLOCK);
            return FileMd5(m_files.Ref(nFile), m_files[nFile].nSize, buffer, digest, m_stop);
        },
        WHOLE_FILE, source);
}

ESideBySide CGroupedSearch::CompareSideBySide(const Family& family, std::vector<Family>& result) {
    result.clear();
    const std::int64_t nSize = m_files[family.front()].nSize;
    Family byInode = family;
    std::sort(byInode.begin(), byInode.end(), [this](std::size_t a, std::size_t b) {
        return m_files[a].nInode < m_files[b].nInode;
    });
    std::vector<std::size_t> members;
    std::vector<CFileHandle> handles;
    for (const std::size_t nFile : byInode) {
        CFileHandle file;
        if (OpenForReading(m_files.Ref(nFile), nSize, file)) {
            members.push_back(nFile);
            handles.push_back(std::move(file));
        } else if (OutOfDescriptors()) {
            // Readable, for all anyone knows: the family is read again with fewer files open.
            return ESideBySide::NoDescriptors;
        } else {
            m_unreadable[nFile] = 1;
        }
    }
    // The first block is the prefix, where most same-size files already differ; the blocks
    // after it are as large as the memory for this family allows.
    const std::size_t nBlock = static_cast<std::size_t>(std::min<std::int64_t>(
        nSize, std::clamp(SIDE_BY_SIDE_MEMORY / std::max<std::size_t>(members.size(), 1), MIN_BLOCK,
                          MAX_BLOCK)));
    std::vector<CAlignedBuffer> buffers;
    for (std::size_t i = 0; i < members.size(); ++i)
        buffers.emplace_back(nBlock);

    // Positions into members, split further at every block.
    std::vector<std::vector<std::size_t>> parts;
    if (members.size() > 1) {
        parts.emplace_back(members.size());
        for (std::size_t i = 0; i < members.size(); ++i)
            parts.front()[i] = i;
    }
    auto fnUnreadable = [&](std::size_t nPos) {
        m_unreadable[members[nPos]] = 1;
        handles[nPos].Close();
    };
    for (std::int64_t nOffset = 0; nOffset < nSize && !parts.empty();) {
        if (Stopped())
            return ESideBySide::Stopped;
        const std::size_t nWant = nOffset == 0 ? std::min(PREFIX_BYTES, nBlock) : nBlock;
        const std::size_t nBytes =
            static_cast<std::size_t>(std::min<std::int64_t>(nSize - nOffset, nWant));
        // From storage, the block of every file still undecided is asked for at once, so that
        // the device reads them side by side too, not one after the other as they are
        // compared. Cached, the advice would only cost its calls.
        for (const auto& part : parts)
            for (const std::size_t nPos : part)
                if (m_bFromStorage)
                    AdviseWillNeed(handles[nPos].Get(), nOffset, static_cast<std::int64_t>(nBytes));
        std::vector<std::vector<std::size_t>> next;
        for (const auto& part : parts) {
            std::vector<std::vector<std::size_t>> split;
            for (const std::size_t nPos : part) {
                if (ReadUpTo(handles[nPos], buffers[nPos].Data(), nBytes) !=
                    static_cast<std::int64_t>(nBytes)) {
                    fnUnreadable(nPos); // shorter than the walk saw it
                    continue;
                }
                auto it = std::find_if(split.begin(), split.end(), [&](const auto& sub) {
                    return std::memcmp(buffers[sub.front()].Data(), buffers[nPos].Data(), nBytes) ==
                           0;
                });
                if (it == split.end())
                    split.push_back({nPos});
                else
                    it->push_back(nPos);
            }
            for (auto& sub : split) {
                if (sub.size() > 1)
                    next.push_back(std::move(sub));
                else
                    handles[sub.front()].Close();
            }
        }
        parts = std::move(next);
        nOffset += static_cast<std::int64_t>(nBytes);
    }

    for (const auto& part : parts) {
        Family equal;
        for (const std::size_t nPos : part) {
            // A file that grew since the walk has changed: it is in no group.
            if (AtEnd(handles[nPos]))
                equal.push_back(members[nPos]);
            else
                fnUnreadable(nPos);
        }
        if (equal.size() < 2)
            continue;
        std::sort(equal.begin(), equal.end());
        result.push_back(std::move(equal));
    }
    return ESideBySide::Decided;
}

ESideBySide CGroupedSearch::CompareLargeFamily(const Family& family, std::size_t nBatch,
                                               std::vector<Family>& result) {
    // Too many to read side by side: compare the first file with the others in batches;
    // files equal to it form its group, and the rest (equal hashes, other bytes) start over.
    result.clear();
    Family rest = family;
    std::vector<Family> parts;
    while (rest.size() > 1) {
        if (Stopped())
            return ESideBySide::Stopped;
        const std::size_t nPivot = rest.front();
        Family equal = {nPivot};
        Family other;
        for (std::size_t nStart = 1; nStart < rest.size(); nStart += nBatch - 1) {
            Family batch = {nPivot};
            const std::size_t nEnd = std::min(rest.size(), nStart + nBatch - 1);
            batch.insert(batch.end(), rest.begin() + static_cast<std::ptrdiff_t>(nStart),
                         rest.begin() + static_cast<std::ptrdiff_t>(nEnd));
            if (const ESideBySide outcome = CompareSideBySide(batch, parts);
                outcome != ESideBySide::Decided)
                return outcome;
            for (const Family& part : parts) {
                const bool bWithPivot = std::find(part.begin(), part.end(), nPivot) != part.end();
                for (const std::size_t nFile : part) {
                    if (nFile == nPivot)
                        continue;
                    (bWithPivot ? equal : other).push_back(nFile);
                }
            }
            // Files in no part differ from all others of the batch, the pivot included; they
            // may still equal files of other batches.
            for (std::size_t i = 1; i < batch.size(); ++i) {
                const std::size_t nFile = batch[i];
                const bool bInPart = std::any_of(parts.begin(), parts.end(), [&](const Family& p) {
                    return std::find(p.begin(), p.end(), nFile) != p.end();
                });
                if (!bInPart && !m_unreadable[nFile])
                    other.push_back(nFile);
            }
        }
        if (equal.size() > 1) {
            std::sort(equal.begin(), equal.end());
            result.push_back(std::move(equal));
        }
        std::sort(other.begin(), other.end());
        rest = std::move(other);
    }
    return ESideBySide::Decided;
}

std::vector<Family> CGroupedSearch::RetryWithFewerFiles(const std::vector<Family>& families) {
    std::vector<Family> decided;
    std::vector<Family> parts;
    for (const Family& family : families) {
        // Half as many files at once at every try, down to two; two that still find no
        // descriptor cannot be read at all.
        ESideBySide outcome = ESideBySide::NoDescriptors;
        for (std::size_t nBatch = std::max<std::size_t>(m_nMaxSideBySide / 2, 2);;
             nBatch = std::max<std::size_t>(nBatch / 2, 2)) {
            outcome = CompareLargeFamily(family, nBatch, parts);
            if (outcome != ESideBySide::NoDescriptors || nBatch == 2)
                break;
        }
        if (outcome == ESideBySide::Stopped || outcome == ESideBySide::NotRun)
            break;
        if (outcome == ESideBySide::NoDescriptors) {
            for (const std::size_t nFile : family)
                m_unreadable[nFile] = 1;
            continue;
        }
        for (Family& part : parts)
            decided.push_back(std::move(part));
        m_progress.nRead.fetch_add(static_cast<std::int64_t>(family.size()));
    }
    return decided;
}

std::vector<Family> CGroupedSearch::SplitByContent(const std::vector<Family>& candidates) {
    // Files whose cached digests differ are known to differ without reading them.
    const std::vector<Family> families = SplitByCachedDigests(candidates);
    std::vector<Family> sideBySide;
    std::vector<Family> large;
    for (const Family& family : families)
        (family.size() <= m_nMaxSideBySide ? sideBySide : large).push_back(family);

    // Families too large to read side by side are split by a hash of their first bytes, then
    // of their whole contents, so that few files are left to compare in batches.
    if (!large.empty()) {
        const auto byPrefix = SplitByKey<std::uint64_t, CAlignedBuffer>(
            large, [] { return CAlignedBuffer(PREFIX_BYTES); },
            [this](std::size_t nFile, CAlignedBuffer& buffer, std::uint64_t& nHash) {
                return PrefixHash64(m_files.Ref(nFile), m_files[nFile].nSize, PREFIX_BYTES, buffer,
                                    nHash);
            },
            static_cast<std::int64_t>(PREFIX_BYTES));
        large.clear();
        for (const Family& family : byPrefix)
            (family.size() <= m_nMaxSideBySide ? sideBySide : large).push_back(family);
    }
    if (!large.empty()) {
        const auto byHash = SplitByKey<std::uint64_t, CAlignedBuffer>(
            large, [] { return CAlignedBuffer(HASH_BLOCK); },
            [this](std::size_t nFile, CAlignedBuffer& buffer, std::uint64_t& nHash) {
                return FileHash64(m_files.Ref(nFile), m_files[nFile].nSize, buffer, nHash, m_stop);
            });
        large.clear();
        for (const Family& family : byHash)
            (family.size() <= m_nMaxSideBySide ? sideBySide : large).push_back(family);
    }

    // In the inode order of their first files, each family on one thread.
    auto fnFirstInode = [this](const Family& family) {
        std::uint64_t nInode = m_files[family.front()].nInode;
        for (const std::size_t nFile : family)
            nInode = std::min(nInode, m_files[nFile].nInode);
        return nInode;
    };
    std::sort(sideBySide.begin(), sideBySide.end(),
              [&](const Family& a, const Family& b) { return fnFirstInode(a) < fnFirstInode(b); });
    std::vector<std::size_t> firstFiles;
    for (const Family& family : sideBySide)
        firstFiles.push_back(family.front());
    StartStage(firstFiles, WHOLE_FILE);
    for (const Family& family : sideBySide)
        m_progress.nToRead.fetch_add(static_cast<std::int64_t>(family.size()));
    for (const Family& family : large)
        m_progress.nToRead.fetch_add(static_cast<std::int64_t>(family.size()));

    // Per family: its parts, and how its reading ended.
    std::vector<std::vector<Family>> results(sideBySide.size() + large.size());
    std::vector<ESideBySide> outcomes(results.size(), ESideBySide::NotRun);
    auto fnFamily = [&](std::size_t i) -> const Family& {
        return i < sideBySide.size() ? sideBySide[i] : large[i - sideBySide.size()];
    };
    // A family without memory for its blocks is read again afterwards.
    static_cast<void>(ParallelFor(results.size(), m_nThreads, [&](std::size_t i, unsigned) {
        if (Stopped())
            return;
        const Family& family = fnFamily(i);
        outcomes[i] = i < sideBySide.size()
                          ? CompareSideBySide(family, results[i])
                          : CompareLargeFamily(family, m_nMaxSideBySide, results[i]);
        if (outcomes[i] == ESideBySide::Decided) {
            m_progress.nRead.fetch_add(static_cast<std::int64_t>(family.size()));
            // Decided: the front end may show these groups at once.
            for (const Family& part : results[i])
                Report(part);
        }
    }));
    std::vector<Family> decided;
    std::vector<Family> retry;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (outcomes[i] == ESideBySide::Decided)
            for (Family& family : results[i])
                decided.push_back(std::move(family));
        else if (outcomes[i] == ESideBySide::NoDescriptors ||
                 (outcomes[i] == ESideBySide::NotRun && !Stopped()))
            retry.push_back(fnFamily(i));
    }
    // Now that the reading threads hold no files and no blocks, one family at a time; a family
    // that runs out of memory here ends the run as failed.
    for (Family& family : RetryWithFewerFiles(retry)) {
        Report(family);
        decided.push_back(std::move(family));
    }
    return decided;
}

// The families as the worker would report them: each in walk order, the families in the
// walk order of their second files.
CDuplicateGroups ToGroups(std::vector<Family> families, const CWalkedFiles& files) {
    for (Family& family : families)
        std::sort(family.begin(), family.end());
    std::sort(families.begin(), families.end(),
              [](const Family& a, const Family& b) { return a[1] < b[1]; });
    CDuplicateGroups groups;
    for (const Family& family : families)
        for (std::size_t i = 1; i < family.size(); ++i)
            groups.OnDuplicateFound(files.Path(family.front()), files.Path(family[i]),
                                    files[family.front()].Identity(), files[family[i]].Identity());
    return groups;
}

} // namespace

CGroupedResult RunGroupedSearch(const CString& strFolder, bool bRecursive, int nMethod,
                                CGroupedProgress& progress, bool bHardLinks, CDigestCache* pCache) {
    CSearchInputs inputs;
    inputs.roots.push_back({strFolder, false});
    inputs.bRecursive = bRecursive;
    return RunGroupedSearch(inputs, nMethod, progress, bHardLinks, pCache);
}

CGroupedResult RunGroupedSearch(const CSearchInputs& inputs, int nMethod,
                                CGroupedProgress& progress, bool bHardLinks, CDigestCache* pCache) {
    CWalkedFiles files;
    // Opens the cache and reads its entries while the tree is walked.
    CRunDigests digests(pCache, files);
    for (const CSearchInputs::CRoot& root : inputs.roots) {
        if (progress.bStop)
            break;
        if (root.bFile) {
            if (AddNamedFile(root.strPath, files, inputs.fnFilter))
                progress.nListed.fetch_add(1);
        } else if (inputs.roots.size() > 1 && inputs.exclusions.ExcludesRoot(root.strPath)) {
            // A trash folder or a move's target named among other folders, or a folder inside
            // one, is left out as one met on the walk would be: its copies are never kept over
            // the originals of the others. Named alone, it is searched within itself.
            files.NoteFolders({root.strPath}, {});
        } else {
            WalkTree(root.strPath, inputs.bRecursive, progress.bStop, progress.nListed, files,
                     inputs.fnFilter, &inputs.exclusions);
        }
    }
    progress.bWalkDone = true;
    CGroupedSearch run(files, progress, bHardLinks, digests);
    if (progress.fnWalked) {
        // The files that take part, as the search worker counts and lists them.
        std::vector<std::size_t> taking;
        taking.reserve(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            if (!run.SameAsEarlier(i))
                taking.push_back(i);
        progress.fnWalked(taking.size(), [&](std::size_t i) { return files.Path(taking[i]); });
    }
    CGroupedResult result;
    result.leftOutFolders = files.LeftOutFolders();
    result.unlistedFolders = files.UnlistedFolders();
    if (run.Stopped())
        return result;

    std::vector<Family> families;
    switch (nMethod) {
    case METHOD_NAME:
        families = run.ByName();
        break;
    case METHOD_SIZE_CRC:
        families = run.SplitByCrc(run.BySize(false));
        break;
    case METHOD_BYTES:
        families = run.SplitByContent(run.BySize(false));
        break;
    case METHOD_MD5:
        families = run.SplitByMd5(run.BySize(true));
        break;
    default:
        break;
    }
    // The byte method reports each family as soon as it is decided; the others decide all
    // their families at once, here.
    if (nMethod != METHOD_BYTES)
        for (const Family& family : families)
            run.Report(family);
    result.groups = ToGroups(std::move(families), files);
    // The last of the digests of the files read whole, for the next run (after a stop too:
    // each was read to its end).
    digests.Flush();
    result.nUnreadable = run.UnreadableCount();
    result.bIncomplete = files.IsIncomplete();
    return result;
}
