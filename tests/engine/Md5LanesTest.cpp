// The eight-lane MD5 compression against Md5Context, one message per lane: the vector path
// where the processor has it, and the portable path on every processor.
#include "engine/Md5Lanes.h"

#include "engine/Md5.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Transform = void (*)(CMd5Lanes&, const unsigned char* const*, const std::size_t*,
                           std::size_t);

constexpr std::array<std::uint32_t, 4> MD5_INITIAL = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                      0x10325476};

// The chaining words Md5Context reaches after the given blocks, starting from start.
std::array<std::uint32_t, 4> ContextState(const std::array<std::uint32_t, 4>& start,
                                          const unsigned char* pBlocks, std::size_t nStride,
                                          std::size_t nBlocks) {
    Md5Context context;
    context.Init();
    for (int i = 0; i < 4; ++i)
        context.state[i] = start[static_cast<std::size_t>(i)];
    for (std::size_t n = 0; n < nBlocks; ++n)
        context.Update(pBlocks + n * nStride, 64);
    return {context.state[0], context.state[1], context.state[2], context.state[3]};
}

struct LaneCase {
    const char* pszName;
    std::size_t nBlocks;
    // Stride of each lane in blocks; 0 feeds one block again and again.
    std::array<std::size_t, CMd5Lanes::LANE_COUNT> strides;
    bool bRandomStart;
};

TEST(Md5Lanes, EveryLaneMatchesMd5Context) {
    const LaneCase cases[] = {
        {"no blocks", 0, {1, 1, 1, 1, 1, 1, 1, 1}, true},
        {"one block", 1, {1, 1, 1, 1, 1, 1, 1, 1}, false},
        {"many blocks", 37, {1, 1, 1, 1, 1, 1, 1, 1}, false},
        {"idle lanes repeat one block", 5, {1, 0, 1, 0, 0, 1, 0, 1}, false},
        {"lanes skip blocks", 9, {2, 1, 3, 1, 2, 1, 1, 3}, true},
        {"mid-message states", 4, {1, 2, 1, 2, 1, 2, 1, 2}, true},
    };
    struct Path {
        const char* pszName;
        Transform fn;
    };
    const Path paths[] = {{"dispatching", &Md5LanesTransform},
                          {"portable", &Md5LanesTransformPortable}};
    std::mt19937 random(17);
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::vector<unsigned char>> data(CMd5Lanes::LANE_COUNT);
        std::array<const unsigned char*, CMd5Lanes::LANE_COUNT> blocks{};
        std::array<std::size_t, CMd5Lanes::LANE_COUNT> strides{};
        std::array<std::array<std::uint32_t, 4>, CMd5Lanes::LANE_COUNT> starts{};
        for (std::size_t nLane = 0; nLane < CMd5Lanes::LANE_COUNT; ++nLane) {
            // Each lane gets bytes of its own, so a mixed-up lane cannot pass.
            data[nLane].resize(64 * (c.nBlocks * c.strides[nLane] + 1));
            for (unsigned char& b : data[nLane])
                b = static_cast<unsigned char>(random());
            blocks[nLane] = data[nLane].data();
            strides[nLane] = 64 * c.strides[nLane];
            starts[nLane] = MD5_INITIAL;
            if (c.bRandomStart)
                for (std::uint32_t& w : starts[nLane])
                    w = static_cast<std::uint32_t>(random());
        }
        for (const Path& path : paths) {
            SCOPED_TRACE(path.pszName);
            CMd5Lanes lanes{};
            for (std::size_t nLane = 0; nLane < CMd5Lanes::LANE_COUNT; ++nLane) {
                lanes.a[nLane] = starts[nLane][0];
                lanes.b[nLane] = starts[nLane][1];
                lanes.c[nLane] = starts[nLane][2];
                lanes.d[nLane] = starts[nLane][3];
            }
            path.fn(lanes, blocks.data(), strides.data(), c.nBlocks);
            for (std::size_t nLane = 0; nLane < CMd5Lanes::LANE_COUNT; ++nLane) {
                SCOPED_TRACE(nLane);
                const auto expected =
                    ContextState(starts[nLane], blocks[nLane], strides[nLane], c.nBlocks);
                EXPECT_EQ(lanes.a[nLane], expected[0]);
                EXPECT_EQ(lanes.b[nLane], expected[1]);
                EXPECT_EQ(lanes.c[nLane], expected[2]);
                EXPECT_EQ(lanes.d[nLane], expected[3]);
            }
        }
    }
}

// The RFC 1321 digest of "abc", taken through lane 3 of the portable path and finished by
// Md5Context, ties the lane states to a published vector rather than to Md5Context alone.
TEST(Md5Lanes, PortableLaneFinishesToTheRfcDigest) {
    unsigned char block[64] = {'a', 'b', 'c', 0x80};
    block[56] = 24; // the message length in bits, little-endian
    CMd5Lanes lanes{};
    for (std::size_t nLane = 0; nLane < CMd5Lanes::LANE_COUNT; ++nLane) {
        lanes.a[nLane] = MD5_INITIAL[0];
        lanes.b[nLane] = MD5_INITIAL[1];
        lanes.c[nLane] = MD5_INITIAL[2];
        lanes.d[nLane] = MD5_INITIAL[3];
    }
    const unsigned char* blocks[CMd5Lanes::LANE_COUNT];
    std::size_t strides[CMd5Lanes::LANE_COUNT] = {};
    for (const unsigned char*& p : blocks)
        p = block;
    Md5LanesTransformPortable(lanes, blocks, strides, 1);
    // The state after the one padded block is the digest, little-endian word by word.
    const std::uint32_t words[4] = {lanes.a[3], lanes.b[3], lanes.c[3], lanes.d[3]};
    char szHex[33] = {};
    for (int i = 0; i < 16; ++i)
        std::snprintf(szHex + 2 * i, 3, "%02x",
                      static_cast<unsigned>((words[i / 4] >> (8 * (i % 4))) & 0xFF));
    EXPECT_STREQ(szHex, "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
