// What both builds of the digest cache share (with SQLite and without): merging digests, the
// cache file's place, the clock.
#include "cache/DigestCache.h"
#include "platform/HomeFolder.h"
#include "platform/PathSeparator.h"

#include <chrono>

void CCachedDigests::MergeFrom(const CCachedDigests& other) {
    if (!nFirstBlock)
        nFirstBlock = other.nFirstBlock;
    if (!md5)
        md5 = other.md5;
    if (!nCrc)
        nCrc = other.nCrc;
}

CString CDigestCache::DefaultPath() {
    const CString strCache = CacheHomeFolder();
    if (strCache.empty())
        return {};
    return JoinPath(JoinPath(strCache, "twinsift"), FILE_NAME);
}

std::int64_t CDigestCache::ClockNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
