// Quick search: the grouped engine behind the same messages as the search worker, so a front
// end shows its results exactly as it shows the worker's. Every file is read at most once per
// stage instead of once per comparison.
#pragma once

#include "search/SearchParams.h"

#include <memory>

// The quick search's procedure, in the worker's place: sends UWM_RESET_RESULTS twice (0, then
// the number of files the walk found), posts UWM_FILE_SCANNED for every file in walk order,
// UWM_DUPLICATE_FOUND for every duplicate with its representative, group by group as each is
// decided, and last, exactly once, UWM_SEARCH_FINISHED (with SEARCH_INCOMPLETE when memory ran
// out). Holds while the run gate is reset and ends soon after a stop request. Uses the method
// set in CompareMethod, and the digest cache named in the params, if any. Returns 0.
unsigned QuickSearchThreadProc(std::unique_ptr<SearchParams> pParams);
