#include "platform/Dedupe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <linux/fs.h>
#include <memory>
#include <new>
#include <sys/ioctl.h>

namespace {

// The most asked of the kernel at once; file systems cap a request (Btrfs at 16 MiB) and
// report how much they shared, so the loop goes on from there.
constexpr std::uint64_t DEDUPE_CHUNK_BYTES = 16u << 20;

bool IsNotSupported(int nError) {
    return nError == EOPNOTSUPP || nError == ENOTTY || nError == EINVAL || nError == EXDEV ||
           nError == ENOSYS;
}

} // namespace

CDedupeResult DedupeWholeFile(int nSourceFd, int nDestFd, std::int64_t nLength) {
    constexpr std::size_t nBytes = sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info);
    std::unique_ptr<char[]> pBuffer(new (std::nothrow) char[nBytes]());
    if (!pBuffer)
        return {EDedupeOutcome::Failed, ENOMEM};
    auto* pRange = reinterpret_cast<file_dedupe_range*>(pBuffer.get());
    std::uint64_t nOffset = 0;
    const auto nTotal = static_cast<std::uint64_t>(nLength);
    // An empty file has no storage to share; nothing is asked of the kernel.
    while (nOffset < nTotal) {
        const std::uint64_t nWant = std::min(DEDUPE_CHUNK_BYTES, nTotal - nOffset);
        // Cleared as bytes: the request ends in a flexible array of its destinations.
        std::memset(pBuffer.get(), 0, nBytes);
        pRange->src_offset = nOffset;
        pRange->src_length = nWant;
        pRange->dest_count = 1;
        pRange->info[0].dest_fd = nDestFd;
        pRange->info[0].dest_offset = nOffset;
        if (ioctl(nSourceFd, FIDEDUPERANGE, pRange) != 0) {
            const int nError = errno;
            return {IsNotSupported(nError) ? EDedupeOutcome::NotSupported : EDedupeOutcome::Failed,
                    nError};
        }
        const file_dedupe_range_info& info = pRange->info[0];
        if (info.status == FILE_DEDUPE_RANGE_DIFFERS)
            return {EDedupeOutcome::Differs, 0};
        if (info.status < 0) {
            const int nError = -info.status;
            return {IsNotSupported(nError) ? EDedupeOutcome::NotSupported : EDedupeOutcome::Failed,
                    nError};
        }
        if (info.bytes_deduped == 0)
            return {EDedupeOutcome::Failed, EIO};
        nOffset += info.bytes_deduped;
    }
    return {EDedupeOutcome::Shared, 0};
}
