// Acts on the groups of a search: every file but the kept one (and but reference files) is
// deleted, trashed, hard-linked or reflinked to the kept file, or moved away, each through its
// verified action right before it is acted on.
#pragma once

#include "actions/KeepRule.h"
#include "cli/CliInputs.h"
#include "cli/CliOptions.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <vector>

struct CActionTally {
    // Actions planned (or, in a dry run, printed).
    std::size_t nPlanned = 0;
    // Planned actions that failed or were skipped because a file changed; each is listed on
    // standard error.
    std::size_t nFailed = 0;
    // The run was stopped (Ctrl-C) before it reached its end; nothing after that was acted on.
    bool bStopped = false;
    // The log could not be written: the run stopped after the file it could not log, so that
    // no action goes unrecorded.
    bool bLogFailed = false;
};

// Writes one line per action to out ("keep PATH" before the first action of a group, then
// "delete PATH", "trash PATH", "link PATH -> KEPT", "reflink PATH -> KEPT" or
// "move PATH -> TARGET"; each ended by a NUL instead of a line break with bNul), the same in a
// dry run, where nothing is touched. strHomeTrash is the trash of --trash. fnStop, when set,
// is asked before every file: once it says so, no further file is acted on.
CActionTally RunActions(const std::vector<CPlannedGroup>& groups, const CCliOptions& options,
                        const CCliRoots& roots, const CString& strHomeTrash, std::ostream& out,
                        std::ostream& err, const std::function<bool()>& fnStop = {});
