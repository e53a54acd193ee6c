// Advice to the system about how an open file is about to be read, so that it reads from
// storage ahead of the program instead of one request at a time as the program asks. Advice
// only: when the system cannot take it, reading works the same, only slower.
#pragma once

#include <cstdint>

// The file will be read from start to end: the system may read further ahead than usual.
void AdviseSequential(int nFd);

// Whether the byte at nOffset of the open file nFd is in the system's cache, so that reading it
// would not wait on storage (a byte past the end needs no wait either). The byte is read
// without waiting, at that offset and not at the file's position, which stays where it was.
// False when it is not cached, when the system cannot tell, and for anything but a regular
// file (which is not read at all).
bool CachedAt(int nFd, std::int64_t nOffset);

// nLength bytes from nOffset will be read soon: the system starts reading them now, beside the
// reads already under way, and returns without waiting for them.
void AdviseWillNeed(int nFd, std::int64_t nOffset, std::int64_t nLength);
