// One search of twinsift-cli with the index engine: the worker running SearchThreadProc and the
// target it reports to. The worker's owner stops and joins it, so it is never left running or
// blocked in a Send.
#pragma once

#include "cli/ConsoleTarget.h"
#include "platform/ByteString.h"
#include "search/SearchWorkerOwner.h"

#include <memory>

class CSearchRun {
public:
    // Starts the worker on the folder with the method already set in CompareMethod; with
    // bHardLinks, further paths of one file are reported as its duplicates.
    CSearchRun(const CString& strFolder, bool bRecursive, bool bHardLinks = false);

    CConsoleTarget& Target() { return *m_pTarget; }
    // Stop request: the request first, then the run gate.
    static void RequestStop() { CSearchWorkerOwner::RequestStop(); }
    // Closes the target, stops the worker if it still runs, waits for it and resets the stop
    // request for the next search.
    void Finish() { m_owner.Stop(); }

private:
    static std::unique_ptr<SearchParams> MakeParams(const CString& strFolder, bool bRecursive,
                                                    bool bHardLinks,
                                                    std::shared_ptr<CConsoleTarget> pTarget);

    std::shared_ptr<CConsoleTarget> m_pTarget;
    CSearchWorkerOwner m_owner;
};
