#include "platform/ReadAdvice.h"

// Windows takes read-ahead advice only when a file is opened (FILE_FLAG_SEQUENTIAL_SCAN), not
// for a handle already open, and has no way to ask whether a byte is cached without reading
// it. The advice is a no-op here; reading works the same, only without the hints.

void AdviseSequential(int /*nFd*/) {}

bool CachedAt(int /*nFd*/, std::int64_t /*nOffset*/) {
    return false;
}

void AdviseWillNeed(int /*nFd*/, std::int64_t /*nOffset*/, std::int64_t /*nLength*/) {}
