/*
 * Keeps a sorted run of slots split into blocks, where m_blockStarts gives each block's first
 * rank, so a rank resolves to a block by binary search and then to an offset inside it. Search
 * probes ranks through GetAt, IndexInsert places a new slot from the last probe, and InsertAt
 * splits a block once it reaches twice the block size. InsertAt and EraseAt shift every later
 * block start by one, so ranks stay contiguous from 0 to m_nCount - 1. Reserve sets the block
 * size; without it the default of 64 holds.
 */
#include "search/RepresentativeIndex.h"

#include "engine/CompareMethod.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

bool CRepresentativeIndex::Reserve(std::size_t nSlots) {
    Release();
    try {
        // Rejects a count whose slots could never be addressed before anything is allocated.
        if (nSlots > m_blocks.max_size() / sizeof(CSlot))
            return false;
        // The block size is the square root of the count, but never below 64: 1,000,000 slots
        // gives 1000 per block, while 100 slots gives 64.
        m_nBlockSize = std::max<std::size_t>(64, static_cast<std::size_t>(std::sqrt(nSlots)));
        // The extra block covers the remainder, for example 1,000,000 / 1000 + 1 = 1001 entries.
        const std::size_t nBlocks = nSlots / m_nBlockSize + 1;
        m_blocks.reserve(nBlocks);
        m_blockStarts.reserve(nBlocks);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // A reservation that threw leaves the index as empty as a fresh one.
    Release();
    return false;
}

std::size_t CRepresentativeIndex::BlockOf(std::size_t nRank) const {
    // The first start greater than nRank follows the block that holds it. With starts {0, 64,
    // 128}, rank 64 lands on index 2, and minus 1 gives block 1. This needs at least one block
    // whose start is 0.
    const auto it = std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), nRank);
    return static_cast<std::size_t>(it - m_blockStarts.begin()) - 1;
}

const CRepresentativeIndex::CSlot& CRepresentativeIndex::SlotAt(std::size_t nRank) const {
    const std::size_t nBlock = BlockOf(nRank);
    return m_blocks[nBlock][nRank - m_blockStarts[nBlock]];
}

const CString& CRepresentativeIndex::GetAt(std::size_t nRank) const {
    return SlotAt(nRank).strPath;
}

const CFileIdentity& CRepresentativeIndex::GetIdentityAt(std::size_t nRank) const {
    return SlotAt(nRank).identity;
}

int CRepresentativeIndex::FindPath(const CString& path) const {
    for (std::size_t nBlock = 0; nBlock < m_blocks.size(); ++nBlock) {
        const std::vector<CSlot>& block = m_blocks[nBlock];
        const auto it = std::find_if(block.begin(), block.end(),
                                     [&path](const CSlot& slot) { return slot.strPath == path; });
        if (it != block.end())
            return static_cast<int>(m_blockStarts[nBlock]) + static_cast<int>(it - block.begin());
    }
    return -1;
}

void CRepresentativeIndex::ReplaceAt(std::size_t nRank, const CString& path,
                                     const CFileIdentity& identity) {
    const std::size_t nBlock = BlockOf(nRank);
    m_blocks[nBlock][nRank - m_blockStarts[nBlock]] = CSlot{path, identity};
}

void CRepresentativeIndex::EraseAt(std::size_t nRank) {
    const std::size_t nBlock = BlockOf(nRank);
    std::vector<CSlot>& block = m_blocks[nBlock];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(nRank - m_blockStarts[nBlock]));
    --m_nCount;
    // Every block after this one now begins one rank earlier.
    for (std::size_t i = nBlock + 1; i < m_blockStarts.size(); ++i)
        --m_blockStarts[i];
    if (!block.empty())
        return;
    // An empty block goes, so that every block start names a slot of its own block.
    m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(nBlock));
    m_blockStarts.erase(m_blockStarts.begin() + static_cast<std::ptrdiff_t>(nBlock));
}

int CRepresentativeIndex::Search(const CString& path, int& nLastProbe, int& nLastResult) const {
    nLastProbe = -1;
    nLastResult = 0;
    int nLow = 0;
    // On an empty index nHigh is -1, so the loop never runs and nLastProbe stays -1.
    int nHigh = static_cast<int>(m_nCount) - 1;
    while (nLow <= nHigh) {
        const int nMid = nLow + (nHigh - nLow) / 2;
        const int nResult = CompareFiles(path, GetAt(static_cast<std::size_t>(nMid)));
        nLastProbe = nMid;
        nLastResult = nResult;
        if (nResult < 0)
            nHigh = nMid - 1;
        else if (nResult > 0)
            nLow = nMid + 1;
        else
            return nMid;
    }
    return -1;
}

int CRepresentativeIndex::IndexFind(const CString& path) const {
    int nLastProbe = 0;
    int nLastResult = 0;
    return Search(path, nLastProbe, nLastResult);
}

void CRepresentativeIndex::IndexInsert(const CString& path, const CFileIdentity& identity) {
    int nLastProbe = 0;
    int nLastResult = 0;
    if (Search(path, nLastProbe, nLastResult) >= 0)
        return;
    // A path that sorted before the last probe takes that probe's rank, and one that sorted after
    // takes the next rank. For slots {a, c} and path b, the last probe is c at rank 1 with a
    // negative result, so b goes in at rank 1.
    const int nPosition = nLastProbe < 0 ? 0 : (nLastResult < 0 ? nLastProbe : nLastProbe + 1);
    InsertAt(static_cast<std::size_t>(nPosition), CSlot{path, identity});
}

void CRepresentativeIndex::InsertAt(std::size_t nRank, CSlot slot) {
    if (m_blocks.empty()) {
        // The first block is made on demand, with room for a full block so that it does not
        // reallocate before it splits.
        m_blocks.emplace_back().reserve(2 * m_nBlockSize);
        m_blockStarts.push_back(0);
    }
    const std::size_t nBlock = BlockOf(nRank);
    std::vector<CSlot>& block = m_blocks[nBlock];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(nRank - m_blockStarts[nBlock]),
                 std::move(slot));
    ++m_nCount;
    for (std::size_t i = nBlock + 1; i < m_blockStarts.size(); ++i)
        ++m_blockStarts[i];
    // With a block size of 64, a block splits on reaching 128 slots: the first 64 stay, and the
    // rest start at this block's start + 64.
    if (block.size() < 2 * m_nBlockSize)
        return;
    // A full block splits in two halves; the later half becomes a block of its own.
    std::vector<CSlot> later;
    later.reserve(2 * m_nBlockSize);
    const auto middle = block.begin() + static_cast<std::ptrdiff_t>(m_nBlockSize);
    later.assign(std::make_move_iterator(middle), std::make_move_iterator(block.end()));
    block.erase(middle, block.end());
    const std::size_t nLaterStart = m_blockStarts[nBlock] + m_nBlockSize;
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(nBlock) + 1, std::move(later));
    m_blockStarts.insert(m_blockStarts.begin() + static_cast<std::ptrdiff_t>(nBlock) + 1,
                         nLaterStart);
}

void CRepresentativeIndex::Release() {
    // Assigning empty vectors also gives back their capacity, which clear would keep.
    m_blocks = {};
    m_blockStarts = {};
    m_nCount = 0;
}
