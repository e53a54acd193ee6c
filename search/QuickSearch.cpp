#include "search/QuickSearch.h"

#include "cache/DigestCache.h"
#include "engine/CompareMethod.h"
#include "group/GroupedSearch.h"
#include "platform/RealPath.h"
#include "platform/Trash.h"
#include "search/SearchEvents.h"

#include <iostream>
#include <new>

unsigned QuickSearchThreadProc(std::unique_ptr<SearchParams> pParams) {
    CMessageTarget& target = *pParams->hWndDlg;
    // Made before the search starts, so that the last message goes out whatever happens.
    auto pFinished = std::make_unique<CSearchMessage>(UWM_SEARCH_FINISHED);
    try {
        target.Send(CSearchMessage(UWM_RESET_RESULTS, {}, {}, 0));
        CGroupedProgress progress;
        // Between files: a stop request ends the run, a reset run gate holds it.
        progress.fnCheckpoint = [&progress] {
            if (!g_evtStop.IsSet())
                g_evtRun.Wait();
            if (g_evtStop.IsSet())
                progress.bStop = true;
        };
        progress.fnWalked = [&target](std::size_t nFiles,
                                      const std::function<CString(std::size_t)>& fnPath) {
            target.Send(
                CSearchMessage(UWM_RESET_RESULTS, {}, {}, static_cast<std::int64_t>(nFiles)));
            for (std::size_t i = 0; i < nFiles; ++i)
                target.Post(CSearchMessage(UWM_FILE_SCANNED, fnPath(i)));
        };
        // Each report carries the identities the walk recorded, as the worker's reports do, so
        // the window need not ask the disk about every entry.
        progress.fnGroup = [&target](const CGroupedFile& representative,
                                     const std::vector<CGroupedFile>& duplicates) {
            for (const CGroupedFile& duplicate : duplicates) {
                CSearchMessage found(UWM_DUPLICATE_FOUND, representative.strPath,
                                     duplicate.strPath);
                found.idWParam = representative.identity;
                found.idLParam = duplicate.identity;
                target.Post(std::move(found));
            }
        };
        // From the real folder, leaving out the program's own output, as the worker does.
        CSearchInputs inputs;
        inputs.roots.push_back({RealPathOrAsGiven(pParams->strFolder), false});
        inputs.bRecursive = pParams->bRecursive;
        inputs.exclusions = CWalkExclusions::OwnOutput(HomeTrashPath());
        // The digest cache, opened for this search alone, by the search while it walks. The window
        // has no place for its warnings (a cache set aside, a home without room for one): they go
        // to standard error.
        std::unique_ptr<CDigestCache> pCache;
        if (!pParams->strDigestCache.empty() && CompareMethod != METHOD_NAME)
            pCache =
                std::make_unique<CDigestCache>(pParams->strDigestCache, CDigestCache::ClockNowNs(),
                                               CDigestCache::EOpenWhen::Later);
        const CGroupedResult result =
            RunGroupedSearch(inputs, CompareMethod, progress, pParams->bHardLinks, pCache.get());
        if (pCache)
            for (const std::string& strWarning : pCache->TakeWarnings())
                std::cerr << "twinsift: Warning: " << strWarning << '\n';
        // Files the walk could not take in for want of memory: the groups may lack them.
        if (result.bIncomplete)
            pFinished->nLParam = SEARCH_INCOMPLETE;
    } catch (const std::bad_alloc&) {
        // Out of memory part-way: what was reported stands, and the search says it is
        // incomplete.
        pFinished->nLParam = SEARCH_INCOMPLETE;
    }
    target.Post(std::move(pFinished));
    return 0;
}
