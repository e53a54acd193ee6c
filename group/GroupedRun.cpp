/*
 * Runs one grouped search over a folder on a std::thread, storing its result, or m_bFailed on any
 * exception. It then wakes WaitDone through m_cvDone.
 */
#include "group/GroupedRun.h"

CGroupedRunThread::CGroupedRunThread(const CString& strFolder, bool bRecursive, int nMethod,
                                     bool bHardLinks) {
    m_thread = std::thread([this, strFolder, bRecursive, nMethod, bHardLinks] {
        try {
            m_result = RunGroupedSearch(strFolder, bRecursive, nMethod, m_progress, bHardLinks);
        } catch (...) {
            m_bFailed = true;
        }
        {
            std::lock_guard lock(m_mutex);
            // m_bDone is set under m_mutex so that WaitDone's predicate check cannot miss the
            // notify.
            m_bDone = true;
        }
        m_cvDone.notify_all();
    });
}

CGroupedRunThread::~CGroupedRunThread() {
    m_progress.bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool CGroupedRunThread::WaitDone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_cvDone.wait_for(lock, timeout, [this] { return m_bDone; });
}
