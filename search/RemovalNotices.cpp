/*
 * Counts removals under way and collects the notices of finished ones under one mutex. The
 * worker's TakeSettled blocks on a condition variable until that count is back to zero, so it
 * never mends its index from a removal still in progress. CRemovalScope pairs each BeginRemoval
 * with exactly one EndRemoval through its destructor.
 */
#include "search/RemovalNotices.h"

#include <new>
#include <utility>

void CRemovalNotices::BeginRemoval() {
    std::lock_guard lock(m_mutex);
    ++m_nUnderWay;
    // The generation rises when a removal begins, not when it ends, so a worker that compares
    // Generation before and after a lookup sees every removal begun in between.
    ++m_nGeneration;
}

void CRemovalNotices::EndRemoval(bool bRemoved, const CString& strPath,
                                 const CString& strReplacement) {
    {
        std::lock_guard lock(m_mutex);
        if (bRemoved) {
            try {
                m_notices.push_back({strPath, strReplacement});
            } catch (const std::bad_alloc&) {
                // The worker cannot mend its index for this one: its search is incomplete.
                m_bLost = true;
            }
        }
        --m_nUnderWay;
    }
    // Every waiter is woken, and each rechecks the count under the lock.
    m_cvSettled.notify_all();
}

std::vector<CRemovalNotice> CRemovalNotices::TakeSettled(std::uint64_t& nGeneration) {
    std::unique_lock lock(m_mutex);
    m_cvSettled.wait(lock, [this] { return m_nUnderWay == 0; });
    // m_bLost is never cleared here, so every later call throws once a notice has been lost.
    if (m_bLost)
        throw std::bad_alloc();
    nGeneration = m_nGeneration;
    return std::exchange(m_notices, {});
}

std::uint64_t CRemovalNotices::Generation() const {
    std::lock_guard lock(m_mutex);
    return m_nGeneration;
}

CRemovalScope::CRemovalScope(CRemovalNotices* pNotices, CString strPath)
    : m_pNotices(pNotices), m_strPath(std::move(strPath)) {
    if (m_pNotices)
        m_pNotices->BeginRemoval();
}

CRemovalScope::~CRemovalScope() {
    if (m_pNotices)
        m_pNotices->EndRemoval(m_bRemoved, m_strPath, m_strReplacement);
}

void CRemovalScope::Done(CString strReplacement) {
    m_bRemoved = true;
    m_strReplacement = std::move(strReplacement);
}
