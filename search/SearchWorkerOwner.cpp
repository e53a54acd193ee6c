#include "search/SearchWorkerOwner.h"

#include "search/QuickSearch.h"
#include "search/SearchEvents.h"
#include "search/SearchWorker.h"

namespace {

// Runs the worker's procedure on the record; shared so the thread's body can be copied.
std::function<void()> WorkerBody(std::unique_ptr<SearchParams> pParams) {
    return [pShared = std::shared_ptr<SearchParams>(std::move(pParams))]() mutable {
        auto pOwned = std::make_unique<SearchParams>(std::move(*pShared));
        pShared.reset();
        if (pOwned->bQuickSearch)
            QuickSearchThreadProc(std::move(pOwned));
        else
            SearchThreadProc(std::move(pOwned));
    };
}

} // namespace

CSearchWorkerOwner::CSearchWorkerOwner(std::unique_ptr<SearchParams> pParams)
    : m_pTarget(pParams->hWndDlg), m_thread(WorkerBody(std::move(pParams)), RequestStop) {}

void CSearchWorkerOwner::RequestStop() {
    g_evtStop.SetEvent();
    g_evtRun.SetEvent();
}

void CSearchWorkerOwner::Join() {
    EndWith(false);
}

void CSearchWorkerOwner::Stop() {
    EndWith(true);
}

void CSearchWorkerOwner::EndWith(bool bStop) {
    if (m_bEnded)
        return;
    m_bEnded = true;
    // Closing the channel first wakes a worker waiting in a send and drops what it still
    // reports, so the wait cannot hang.
    if (m_pTarget)
        m_pTarget->Close();
    if (bStop)
        m_thread.StopAndJoin();
    else
        m_thread.Join();
    g_evtStop.ResetEvent();
}
