/*
 * Advances eight MD5 chaining states by the same number of 64-byte blocks, either all lanes
 * together in AVX2 registers or one lane after another through Md5Context. Md5LanesTransform
 * chooses the path by a processor check made once. Both paths read lane i's blocks from
 * ppBlocks[i], pStrides[i] apart, and write the new words back into the CMd5Lanes arrays.
 * Md5ContextOfLane turns a lane's words back into a context so the caller can pad and finish it.
 */
#include "engine/Md5Lanes.h"

#include "engine/Md5.h"
#include "engine/Md5Steps.h"

#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#define TWINSIFT_MD5_LANES_AVX2 1
#include <immintrin.h>
#endif

// Init supplies the zero byte count and the empty buffer; only its four state words are then
// replaced by the lane's.
Md5Context Md5ContextOfLane(const CMd5Lanes& lanes, std::size_t nLane) {
    Md5Context context;
    context.Init();
    context.state[0] = lanes.a[nLane];
    context.state[1] = lanes.b[nLane];
    context.state[2] = lanes.c[nLane];
    context.state[3] = lanes.d[nLane];
    return context;
}

namespace {

// One lane at a time through Md5Context's own compression function: a whole block handed to
// an empty context is transformed at once, leaving the chaining words in its state.
void TransformLanesPortable(CMd5Lanes& lanes, const unsigned char* const* ppBlocks,
                            const std::size_t* pStrides, std::size_t nBlocks) {
    // Each 64-byte Update starts at byte index 0, because the count grows by 512 bits each time
    // and (512 >> 3) & 0x3F is 0. So every block is transformed at once, nothing stays buffered,
    // and the count is discarded.
    for (std::size_t nLane = 0; nLane < CMd5Lanes::LANE_COUNT; ++nLane) {
        Md5Context context = Md5ContextOfLane(lanes, nLane);
        for (std::size_t nBlock = 0; nBlock < nBlocks; ++nBlock)
            context.Update(ppBlocks[nLane] + nBlock * pStrides[nLane], 64);
        lanes.a[nLane] = context.state[0];
        lanes.b[nLane] = context.state[1];
        lanes.c[nLane] = context.state[2];
        lanes.d[nLane] = context.state[3];
    }
}

#if defined(TWINSIFT_MD5_LANES_AVX2)
// The steps of RFC 1321 on eight independent messages at once, one in each 32-bit lane of a
// 256-bit register. Built for AVX2 and chosen at run time, so the program still runs on
// processors without it.

#define TWINSIFT_AVX2 __attribute__((target("avx2")))

TWINSIFT_AVX2 inline __m256i Rotl(__m256i x, int n) {
    return _mm256_or_si256(_mm256_slli_epi32(x, n), _mm256_srli_epi32(x, 32 - n));
}
// _mm256_andnot_si256(p, q) is ~p & q, so F is (b & c) | (~b & d) and G is (b & d) | (c & ~d); in
// I, ~d is formed as d xor all ones, since AVX2 has no bitwise not.
TWINSIFT_AVX2 inline __m256i F(__m256i b, __m256i c, __m256i d) {
    return _mm256_or_si256(_mm256_and_si256(b, c), _mm256_andnot_si256(b, d));
}
TWINSIFT_AVX2 inline __m256i G(__m256i b, __m256i c, __m256i d) {
    return _mm256_or_si256(_mm256_and_si256(b, d), _mm256_andnot_si256(d, c));
}
TWINSIFT_AVX2 inline __m256i H(__m256i b, __m256i c, __m256i d) {
    return _mm256_xor_si256(_mm256_xor_si256(b, c), d);
}
TWINSIFT_AVX2 inline __m256i I(__m256i b, __m256i c, __m256i d) {
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
}

// Step n of the table on every lane: a = b + ((a + f(b, c, d) + x + t) <<< s).
template <std::size_t N>
TWINSIFT_AVX2 inline void StepAt(__m256i (&v)[4], const __m256i (&x)[16]) {
    constexpr Md5StepSpec STEP = MD5_STEPS[N];
    const __m256i b = v[Md5RoleB(N)];
    const __m256i c = v[Md5RoleC(N)];
    const __m256i d = v[Md5RoleD(N)];
    __m256i f;
    if constexpr (Md5Round(N) == 0)
        f = F(b, c, d);
    else if constexpr (Md5Round(N) == 1)
        f = G(b, c, d);
    else if constexpr (Md5Round(N) == 2)
        f = H(b, c, d);
    else
        f = I(b, c, d);
    __m256i& a = v[Md5RoleA(N)];
    // The constant is broadcast, so every lane adds the same step constant to its own message
    // word.
    const __m256i sine = _mm256_set1_epi32(static_cast<int>(STEP.nSine));
    a = _mm256_add_epi32(
        b, Rotl(_mm256_add_epi32(_mm256_add_epi32(a, f), _mm256_add_epi32(x[STEP.nWord], sine)),
                STEP.nShift));
}

template <std::size_t... N>
TWINSIFT_AVX2 inline void RunSteps(__m256i (&v)[4], const __m256i (&x)[16],
                                   std::index_sequence<N...>) {
    (StepAt<N>(v, x), ...);
}

TWINSIFT_AVX2 void TransformBlocks(CMd5Lanes& lanes, const unsigned char* const* ppBlocks,
                                   const std::size_t* pStrides, std::size_t nBlocks) {
    // The aligned loads hold because each CMd5Lanes array is alignas(32) and is exactly one
    // register of eight 32-bit words.
    __m256i v[4] = {_mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.a)),
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.b)),
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.c)),
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.d))};
    for (std::size_t nBlock = 0; nBlock < nBlocks; ++nBlock) {
        // Message word w of every lane, little-endian as the processor reads it.
        alignas(32) std::uint32_t words[16][CMd5Lanes::LANE_COUNT];
        // Transposes the blocks so that row w holds word w of every lane; memcpy keeps the
        // processor's byte order, which on x86 is the little-endian order MD5 reads. A stride of 0
        // copies the same block for every nBlock.
        for (std::size_t nLane = 0; nLane < CMd5Lanes::LANE_COUNT; ++nLane) {
            const unsigned char* pBlock = ppBlocks[nLane] + nBlock * pStrides[nLane];
            for (int w = 0; w < 16; ++w)
                std::memcpy(&words[w][nLane], pBlock + 4 * w, 4);
        }
        __m256i x[16];
        for (int w = 0; w < 16; ++w)
            x[w] = _mm256_load_si256(reinterpret_cast<const __m256i*>(words[w]));
        // The words from before the block are added back after the 64 steps, as
        // Md5Context::Transform adds v into state.
        const __m256i start[4] = {v[0], v[1], v[2], v[3]};
        RunSteps(v, x, std::make_index_sequence<64>{});
        for (int i = 0; i < 4; ++i)
            v[i] = _mm256_add_epi32(v[i], start[i]);
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.a), v[0]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.b), v[1]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.c), v[2]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.d), v[3]);
}

#undef TWINSIFT_AVX2
#endif

} // namespace

bool Md5LanesAvailable() {
#if defined(TWINSIFT_MD5_LANES_AVX2)
    // Being a function-local static, the CPU is asked only on the first call, and that answer
    // serves every later call.
    static const bool s_bAvailable = __builtin_cpu_supports("avx2");
    return s_bAvailable;
#else
    return false;
#endif
}

void Md5LanesTransform(CMd5Lanes& lanes, const unsigned char* const* ppBlocks,
                       const std::size_t* pStrides, std::size_t nBlocks) {
#if defined(TWINSIFT_MD5_LANES_AVX2)
    if (Md5LanesAvailable()) {
        TransformBlocks(lanes, ppBlocks, pStrides, nBlocks);
        return;
    }
#endif
    TransformLanesPortable(lanes, ppBlocks, pStrides, nBlocks);
}

void Md5LanesTransformPortable(CMd5Lanes& lanes, const unsigned char* const* ppBlocks,
                               const std::size_t* pStrides, std::size_t nBlocks) {
    TransformLanesPortable(lanes, ppBlocks, pStrides, nBlocks);
}
