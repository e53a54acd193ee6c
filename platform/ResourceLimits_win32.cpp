#include "platform/ResourceLimits.h"

// Windows sets no per-process limit on handles that a program can raise; the C run-time
// library, whose descriptors the program holds its handles in, has a table of 2048 of them
// (fixed in msvcrt.dll). That table is the limit; it cannot be raised, and the number in use
// cannot be asked for, so the standard streams are counted.

namespace {

constexpr std::size_t RUNTIME_DESCRIPTORS = 2048;
constexpr std::size_t STANDARD_STREAMS = 3;

} // namespace

std::size_t OpenFileLimit() {
    return RUNTIME_DESCRIPTORS;
}

std::size_t RaiseOpenFileLimit() {
    return OpenFileLimit();
}

std::size_t OpenFileCount() {
    return STANDARD_STREAMS;
}
