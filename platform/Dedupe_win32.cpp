#include "platform/Dedupe.h"

#include <cerrno>

// Windows shares storage only on ReFS, through block cloning, which copies without comparing:
// it cannot promise, as the call this stands for does, that nothing changes unless every byte
// is equal. Storage is never shared here.
CDedupeResult DedupeWholeFile(int /*nSourceFd*/, int /*nDestFd*/, std::int64_t /*nLength*/) {
    return {EDedupeOutcome::NotSupported, EOPNOTSUPP};
}
