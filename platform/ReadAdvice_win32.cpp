#include "platform/ReadAdvice.h"

// Windows takes read-ahead advice only when a file is opened (CFileHandle::Open asks for it
// then), not for a handle already open, and has no way to ask whether a byte is cached without
// reading it. The advice here is a no-op; reading works the same, only without the hints.

void AdviseSequential(int /*nFd*/) {}

bool CachedAt(int /*nFd*/, std::int64_t /*nOffset*/) {
    return false;
}

void AdviseWillNeed(int /*nFd*/, std::int64_t /*nOffset*/, std::int64_t /*nLength*/) {}
