// MD5 on eight messages at once, for hashing many files: the compression function of
// RFC 1321 run in the eight 32-bit lanes of 256-bit registers. The states it leaves are the
// states Md5Context would reach on the same blocks, so a lane is finished by handing its
// state to an Md5Context, which pads and writes the digest.
#pragma once

#include "engine/Md5.h"

#include <cstddef>
#include <cstdint>

struct CMd5Lanes {
    static constexpr std::size_t LANE_COUNT = 8;
    // The chaining words A, B, C, D of every lane.
    alignas(32) std::uint32_t a[LANE_COUNT];
    alignas(32) std::uint32_t b[LANE_COUNT];
    alignas(32) std::uint32_t c[LANE_COUNT];
    alignas(32) std::uint32_t d[LANE_COUNT];
};

// An MD5 context that goes on from lane nLane's chaining words, as if the lane's blocks had gone
// through it; its count of bytes hashed is left at zero for the caller to set.
Md5Context Md5ContextOfLane(const CMd5Lanes& lanes, std::size_t nLane);

// Whether Md5LanesTransform runs all eight lanes at once on this processor (x86 with AVX2).
// Where it does not, Md5LanesTransform still gives the same states, one lane after another,
// and a caller does as well hashing file by file.
bool Md5LanesAvailable();

// Runs nBlocks 64-byte blocks through every lane: lane i takes its blocks at ppBlocks[i],
// ppBlocks[i] + pStrides[i], ... (a stride of 0 feeds the same block again, for a lane whose
// result is not wanted).
void Md5LanesTransform(CMd5Lanes& lanes, const unsigned char* const* ppBlocks,
                       const std::size_t* pStrides, std::size_t nBlocks);

// The same, one lane after another on any processor; what Md5LanesTransform falls back to.
void Md5LanesTransformPortable(CMd5Lanes& lanes, const unsigned char* const* ppBlocks,
                               const std::size_t* pStrides, std::size_t nBlocks);
