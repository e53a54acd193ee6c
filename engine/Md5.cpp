#include "engine/Md5.h"

#include "engine/Md5Steps.h"

#include <cstring>
#include <utility>

namespace {

constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// F and G in forms equal to RFC 1321's (x & y) | (~x & z) and (x & z) | (y & ~z) with shorter
// dependency chains: F needs x only at its last step; G's two halves have no bits in common,
// so they may be added instead of or'ed, and the half without x is ready before x is.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return z ^ (x & (y ^ z));
}
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (y & ~z) + (x & z);
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// Step n: a = b + ((a + f(b, c, d) + x + t) <<< s), with the roles, word, shift and constant
// of the table. The message word and constant do not wait for the chain, so they are added to
// a first.
template <std::size_t N>
inline void StepAt(std::uint32_t (&v)[4], const std::uint32_t (&x)[16]) {
    constexpr Md5StepSpec STEP = MD5_STEPS[N];
    const std::uint32_t b = v[Md5RoleB(N)];
    const std::uint32_t c = v[Md5RoleC(N)];
    const std::uint32_t d = v[Md5RoleD(N)];
    std::uint32_t f = 0;
    if constexpr (Md5Round(N) == 0)
        f = F(b, c, d);
    else if constexpr (Md5Round(N) == 1)
        f = G(b, c, d);
    else if constexpr (Md5Round(N) == 2)
        f = H(b, c, d);
    else
        f = I(b, c, d);
    std::uint32_t& a = v[Md5RoleA(N)];
    a = b + RotateLeft(a + (x[STEP.nWord] + STEP.nSine) + f, STEP.nShift);
}

template <std::size_t... N>
inline void RunSteps(std::uint32_t (&v)[4], const std::uint32_t (&x)[16],
                     std::index_sequence<N...>) {
    (StepAt<N>(v, x), ...);
}

std::uint32_t LoadLittleEndian(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLittleEndian(std::uint32_t v, unsigned char* p) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace

void Md5Context::Init() {
    for (int i = 0; i < 4; ++i)
        state[i] = MD5_INITIAL_STATE[i];
    count[0] = 0;
    count[1] = 0;
}

void Md5Context::Transform(const unsigned char* pBlock) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian(pBlock + 4 * i);
    std::uint32_t v[4] = {state[0], state[1], state[2], state[3]};
    RunSteps(v, x, std::make_index_sequence<64>{});
    for (int i = 0; i < 4; ++i)
        state[i] += v[i];
    std::memset(x, 0, sizeof x);
}

void Md5Context::Update(const unsigned char* pInput, std::uint32_t nLength) {
    std::uint32_t nIndex = (count[0] >> 3) & 0x3F;
    // The bit count is 64 bits wide in two words; carry into the upper one.
    const std::uint32_t nBitsLow = nLength << 3;
    count[0] += nBitsLow;
    if (count[0] < nBitsLow)
        ++count[1];
    count[1] += nLength >> 29;

    const std::uint32_t nPartLength = 64 - nIndex;
    std::uint32_t i = 0;
    if (nLength >= nPartLength) {
        std::memcpy(buffer + nIndex, pInput, nPartLength);
        Transform(buffer);
        for (i = nPartLength; i + 63 < nLength; i += 64)
            Transform(pInput + i);
        nIndex = 0;
    }
    if (nLength > i)
        std::memcpy(buffer + nIndex, pInput + i, nLength - i);
}

void Md5Context::Final() {
    unsigned char bits[8];
    StoreLittleEndian(count[0], bits);
    StoreLittleEndian(count[1], bits + 4);
    // Pad with one 1 bit and zeros up to 56 bytes modulo 64, then append the bit count.
    static constexpr unsigned char PADDING[64] = {0x80};
    const std::uint32_t nIndex = (count[0] >> 3) & 0x3F;
    const std::uint32_t nPadLength = nIndex < 56 ? 56 - nIndex : 120 - nIndex;
    Update(PADDING, nPadLength);
    Update(bits, 8);
    for (int i = 0; i < 4; ++i)
        StoreLittleEndian(state[i], digest + 4 * i);
    std::memset(state, 0, sizeof state);
    std::memset(count, 0, sizeof count);
    std::memset(buffer, 0, sizeof buffer);
}
