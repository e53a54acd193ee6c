#include "group/Md5Files.h"

#include "engine/Md5.h"
#include "engine/Md5Lanes.h"
#include "engine/Md5Steps.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::size_t LANE_BUFFER = 64u << 10;
constexpr std::size_t MD5_BLOCK_BYTES = 64;

// One file being hashed in one lane.
struct CLaneFile {
    std::size_t nPos = 0;
    std::int64_t nSize = 0;
    CFileHandle file;
    std::size_t nBegin = 0;
    std::size_t nEnd = 0;
    std::int64_t nRead = 0;
    std::uint64_t nHashed = 0;
    bool bEnd = false;
};

} // namespace

void HashFilesInLanes(const CMd5Job& job, std::atomic<std::size_t>& nNext, const CReadStop& stop,
                      std::vector<CMd5Digest>& digests, std::vector<char>& outcome,
                      const std::function<void(std::size_t)>& fnDone) {
    constexpr std::size_t LANE_COUNT = CMd5Lanes::LANE_COUNT;
    CMd5Lanes lanes{};
    std::vector<CAlignedBuffer> buffers;
    for (std::size_t i = 0; i < LANE_COUNT; ++i)
        buffers.emplace_back(LANE_BUFFER);
    alignas(64) static const unsigned char IDLE_BLOCK[MD5_BLOCK_BYTES] = {};
    std::optional<CLaneFile> slots[LANE_COUNT];

    auto fnFinish = [&](std::size_t nLane, bool bRead) {
        CLaneFile& lane = *slots[nLane];
        if (bRead) {
            // The rest, under one block, goes through Md5Context from the lane's state.
            Md5Context context = Md5ContextOfLane(lanes, nLane);
            const std::uint64_t nBits = lane.nHashed * 8;
            context.count[0] = static_cast<std::uint32_t>(nBits);
            context.count[1] = static_cast<std::uint32_t>(nBits >> 32);
            context.Update(buffers[nLane].Data() + lane.nBegin,
                           static_cast<std::uint32_t>(lane.nEnd - lane.nBegin));
            context.Final();
            std::memcpy(digests[lane.nPos].data(), context.digest, 16);
        }
        outcome[lane.nPos] = bRead ? 1 : 2;
        fnDone(lane.nPos);
        slots[nLane].reset();
    };

    CReadStopCounter stopCounter(stop);
    for (;;) {
        // A turn hashes at most a buffer of every lane.
        if (stopCounter.Stopped(LANE_COUNT * LANE_BUFFER))
            return;
        // Fill idle lanes and make sure every busy lane has a block, or has ended.
        bool bAny = false;
        for (std::size_t nLane = 0; nLane < LANE_COUNT; ++nLane) {
            while (!slots[nLane]) {
                const std::size_t nPos = nNext.fetch_add(1);
                if (nPos >= job.nCount)
                    break;
                CLaneFile lane;
                lane.nPos = nPos;
                lane.nSize = job.fnSize(nPos);
                if (!OpenForReading(job.fnRef(nPos), lane.nSize, lane.file)) {
                    // Without a free descriptor the file is left for a later try.
                    if (OutOfDescriptors()) {
                        outcome[nPos] = 3;
                        continue;
                    }
                    outcome[nPos] = 2;
                    fnDone(nPos);
                    continue;
                }
                slots[nLane] = std::move(lane);
                lanes.a[nLane] = MD5_INITIAL_STATE[0];
                lanes.b[nLane] = MD5_INITIAL_STATE[1];
                lanes.c[nLane] = MD5_INITIAL_STATE[2];
                lanes.d[nLane] = MD5_INITIAL_STATE[3];
            }
            if (!slots[nLane])
                continue;
            CLaneFile& lane = *slots[nLane];
            if (lane.nEnd - lane.nBegin < MD5_BLOCK_BYTES && !lane.bEnd) {
                unsigned char* pData = buffers[nLane].Data();
                std::memmove(pData, pData + lane.nBegin, lane.nEnd - lane.nBegin);
                lane.nEnd -= lane.nBegin;
                lane.nBegin = 0;
                // Never more than the walk's size and one byte to see that the file ends.
                const std::size_t nRoom = static_cast<std::size_t>(std::min<std::int64_t>(
                    static_cast<std::int64_t>(buffers[nLane].Size() - lane.nEnd),
                    lane.nSize - lane.nRead + 1));
                const std::int64_t nGot = ReadUpTo(lane.file, pData + lane.nEnd, nRoom);
                if (nGot < 0) {
                    fnFinish(nLane, false);
                    continue;
                }
                lane.nEnd += static_cast<std::size_t>(nGot);
                lane.nRead += nGot;
                // ReadUpTo stops short only at the end of the file.
                lane.bEnd = static_cast<std::size_t>(nGot) < nRoom;
            }
            if (lane.nRead > lane.nSize) {
                fnFinish(nLane, false); // grew since the walk
                continue;
            }
            if (lane.nEnd - lane.nBegin < MD5_BLOCK_BYTES) {
                // Ended: only whole files of the walk's size have a digest.
                fnFinish(nLane, lane.nRead == lane.nSize);
                continue;
            }
            bAny = true;
        }
        if (!bAny) {
            // Every lane ended its file in this round: take new ones, unless none are left.
            bool bBusy = false;
            for (const auto& slot : slots)
                bBusy = bBusy || slot.has_value();
            if (!bBusy && nNext.load() >= job.nCount)
                return;
            continue;
        }

        const unsigned char* blocks[LANE_COUNT];
        std::size_t strides[LANE_COUNT];
        std::size_t nBlocks = ~std::size_t{0};
        for (std::size_t nLane = 0; nLane < LANE_COUNT; ++nLane) {
            if (slots[nLane] && slots[nLane]->nEnd - slots[nLane]->nBegin >= MD5_BLOCK_BYTES) {
                const CLaneFile& lane = *slots[nLane];
                blocks[nLane] = buffers[nLane].Data() + lane.nBegin;
                strides[nLane] = MD5_BLOCK_BYTES;
                nBlocks = std::min(nBlocks, (lane.nEnd - lane.nBegin) / MD5_BLOCK_BYTES);
            } else {
                blocks[nLane] = IDLE_BLOCK;
                strides[nLane] = 0;
            }
        }
        Md5LanesTransform(lanes, blocks, strides, nBlocks);
        for (std::size_t nLane = 0; nLane < LANE_COUNT; ++nLane) {
            if (strides[nLane] == 0)
                continue;
            slots[nLane]->nBegin += nBlocks * MD5_BLOCK_BYTES;
            slots[nLane]->nHashed += nBlocks * MD5_BLOCK_BYTES;
        }
    }
}
