// MD5 (RFC 1321) as data: the starting chaining words and the 64 steps, each with its message
// word, its shift and its sine constant. The one-message code and the eight-lane code both run
// their steps from this table, with the step number known at compile time so the four words
// stay in registers.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t MD5_INITIAL_STATE[4] = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                       0x10325476};

struct Md5StepSpec {
    // The message word (0 to 15), the left rotation and the constant added with it.
    int nWord;
    int nShift;
    std::uint32_t nSine;
};

inline constexpr Md5StepSpec MD5_STEPS[64] = {
    {0, 7, 0xd76aa478},  {1, 12, 0xe8c7b756},  {2, 17, 0x242070db},  {3, 22, 0xc1bdceee},
    {4, 7, 0xf57c0faf},  {5, 12, 0x4787c62a},  {6, 17, 0xa8304613},  {7, 22, 0xfd469501},
    {8, 7, 0x698098d8},  {9, 12, 0x8b44f7af},  {10, 17, 0xffff5bb1}, {11, 22, 0x895cd7be},
    {12, 7, 0x6b901122}, {13, 12, 0xfd987193}, {14, 17, 0xa679438e}, {15, 22, 0x49b40821},
    {1, 5, 0xf61e2562},  {6, 9, 0xc040b340},   {11, 14, 0x265e5a51}, {0, 20, 0xe9b6c7aa},
    {5, 5, 0xd62f105d},  {10, 9, 0x02441453},  {15, 14, 0xd8a1e681}, {4, 20, 0xe7d3fbc8},
    {9, 5, 0x21e1cde6},  {14, 9, 0xc33707d6},  {3, 14, 0xf4d50d87},  {8, 20, 0x455a14ed},
    {13, 5, 0xa9e3e905}, {2, 9, 0xfcefa3f8},   {7, 14, 0x676f02d9},  {12, 20, 0x8d2a4c8a},
    {5, 4, 0xfffa3942},  {8, 11, 0x8771f681},  {11, 16, 0x6d9d6122}, {14, 23, 0xfde5380c},
    {1, 4, 0xa4beea44},  {4, 11, 0x4bdecfa9},  {7, 16, 0xf6bb4b60},  {10, 23, 0xbebfbc70},
    {13, 4, 0x289b7ec6}, {0, 11, 0xeaa127fa},  {3, 16, 0xd4ef3085},  {6, 23, 0x04881d05},
    {9, 4, 0xd9d4d039},  {12, 11, 0xe6db99e5}, {15, 16, 0x1fa27cf8}, {2, 23, 0xc4ac5665},
    {0, 6, 0xf4292244},  {7, 10, 0x432aff97},  {14, 15, 0xab9423a7}, {5, 21, 0xfc93a039},
    {12, 6, 0x655b59c3}, {3, 10, 0x8f0ccc92},  {10, 15, 0xffeff47d}, {1, 21, 0x85845dd1},
    {8, 6, 0x6fa87e4f},  {15, 10, 0xfe2ce6e0}, {6, 15, 0xa3014314},  {13, 21, 0x4e0811a1},
    {4, 6, 0xf7537e82},  {11, 10, 0xbd3af235}, {2, 15, 0x2ad7d2bb},  {9, 21, 0xeb86d391},
};

// Step n takes the words in the order (A, B, C, D) rotated right by n places: step 0 updates A
// from B, C, D; step 1 updates D from A, B, C; and so on. These give the positions in the
// array of chaining words that each role has at step n.
constexpr std::size_t Md5RoleA(std::size_t nStep) {
    return (4 - nStep % 4) % 4;
}
constexpr std::size_t Md5RoleB(std::size_t nStep) {
    return (Md5RoleA(nStep) + 1) % 4;
}
constexpr std::size_t Md5RoleC(std::size_t nStep) {
    return (Md5RoleA(nStep) + 2) % 4;
}
constexpr std::size_t Md5RoleD(std::size_t nStep) {
    return (Md5RoleA(nStep) + 3) % 4;
}
// The round of step n (0 to 3), which chooses the function F, G, H or I.
constexpr std::size_t Md5Round(std::size_t nStep) {
    return nStep / 16;
}
