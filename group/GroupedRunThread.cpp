/*
 * Starts one grouped search on a CWorkerThread as the object is built. The folder-only constructor
 * wraps its folder into CSearchInputs and delegates. The end of the run is published through
 * m_bDone under m_mutex and m_cvDone, which WaitDone waits on with a time-out.
 */
#include "group/GroupedRunThread.h"

#include <new>

namespace {

CSearchInputs OneFolder(const CString& strFolder, bool bRecursive) {
    CSearchInputs inputs;
    inputs.roots.push_back({strFolder, false});
    inputs.bRecursive = bRecursive;
    return inputs;
}

} // namespace

CGroupedRunThread::CGroupedRunThread(const CString& strFolder, bool bRecursive, int nMethod,
                                     bool bHardLinks)
    : CGroupedRunThread(OneFolder(strFolder, bRecursive), nMethod, bHardLinks) {}

CGroupedRunThread::CGroupedRunThread(CSearchInputs inputs, int nMethod, bool bHardLinks,
                                     CDigestCache* pCache)
    : m_thread(
          [this, inputs = std::move(inputs), nMethod, bHardLinks, pCache] {
              try {
                  m_result = RunGroupedSearch(inputs, nMethod, m_progress, bHardLinks, pCache);
              } catch (const std::bad_alloc&) {
                  m_bFailed = true;
              }
              {
                  std::lock_guard lock(m_mutex);
                  m_bDone = true;
              }
              m_cvDone.notify_all();
          },
          [this] { m_progress.bStop = true; }) {}

bool CGroupedRunThread::WaitDone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_cvDone.wait_for(lock, timeout, [this] { return m_bDone; });
}
