// What the system lets this process hold at once.
#pragma once

#include <cstddef>

// The number of descriptors this process may have open at once (the soft limit), or a very
// large number when there is no limit.
std::size_t OpenFileLimit();

// Raises the soft limit on open descriptors as far as the hard limit allows (to about a
// million where there is none) and returns OpenFileLimit() after it.
std::size_t RaiseOpenFileLimit();

// The number of descriptors open now; where that cannot be counted, the three standard
// streams.
std::size_t OpenFileCount();
