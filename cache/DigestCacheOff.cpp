// The digest cache of a build without SQLite (TWINSIFT_WITH_CACHE off, as the arm64 cross
// build): always off, silently, so that such a build finds what any other finds, reading every
// file the method needs.
#include "cache/DigestCache.h"

CSqliteStatement::~CSqliteStatement() = default;

void CSqliteStatement::Finalize() {}

void CSqliteDb::Close() {}

CDigestCache::CDigestCache(const CString& strPath, std::int64_t nNowNs, EOpenWhen)
    : m_strPath(strPath), m_nNowNs(nNowNs) {}

void CDigestCache::Open() {}

void CDigestCache::Preload(const std::atomic<bool>&, std::size_t) {}

std::vector<CCachedDigests> CDigestCache::Lookup(const std::vector<CDigestKey>& keys) {
    return std::vector<CCachedDigests>(keys.size());
}

void CDigestCache::Store(const std::vector<std::pair<CDigestKey, CCachedDigests>>&) {}

std::vector<std::string> CDigestCache::TakeWarnings() {
    return {};
}
