// The one owner of a search worker, for every front end: starts SearchThreadProc (or, for a
// quick search, QuickSearchThreadProc) on a thread of its own, stops it, waits for it and tears it
// down in one idempotent place. A stop raises the stop request before it opens the run gate, so a
// paused worker cannot run on between the two; the channel is closed before the wait, so a worker
// blocked in a Send is released; and the stop request is reset once the worker has ended, ready for
// the next search.
#pragma once

#include "platform/WorkerThread.h"
#include "search/SearchParams.h"

#include <memory>

class CSearchWorkerOwner {
public:
    // Starts the worker with the record; throws std::system_error when no thread can be made.
    explicit CSearchWorkerOwner(std::unique_ptr<SearchParams> pParams);
    CSearchWorkerOwner(const CSearchWorkerOwner&) = delete;
    CSearchWorkerOwner& operator=(const CSearchWorkerOwner&) = delete;
    // A worker still running is stopped.
    ~CSearchWorkerOwner() { Stop(); }

    // Asks the running search to stop: the stop request first, then the run gate.
    static void RequestStop();
    // Waits for a worker that has posted its last message (or is about to): closes the channel,
    // joins, resets the stop request. The run gate keeps its state. Idempotent.
    void Join();
    // Stops the worker if it still runs, then Join. Idempotent.
    void Stop();
    // Whether the worker's procedure has returned (its thread may still be ending).
    bool HasReturned() const { return m_thread.HasReturned(); }

private:
    void EndWith(bool bStop);

    std::shared_ptr<CMessageTarget> m_pTarget;
    CWorkerThread m_thread;
    bool m_bEnded = false;
};
