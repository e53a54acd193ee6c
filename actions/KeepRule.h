// Which file of each group stays: the keep rule puts it first, reference files before all
// others, and says which files are references (never acted on).
#pragma once

#include "actions/VerifiedAction.h"
#include "group/DuplicateGroups.h"

#include <functional>
#include <vector>

// Which file of a group stays: it is written first and never acted on.
enum class EKeepRule {
    First,        // the first in walk order
    Oldest,       // the earliest modification time
    Newest,       // the latest modification time
    ShortestPath, // the fewest bytes in its full path
    LongestPath,  // the most bytes in its full path
};

struct CPlannedFile {
    CActionFile file;
    // Under a reference folder: kept whatever happens.
    bool bReference = false;
    // The same file (device and inode) as the kept one: another name of it, not a copy.
    bool bSameAsKept = false;
};

// A group with its kept file first and the others in the order the search reported them.
struct CPlannedGroup {
    std::vector<CPlannedFile> files;
};

// Orders every group by the rule: the kept file is chosen among the group's reference files
// when it has any, else among all; ties go to the first in walk order.
std::vector<CPlannedGroup> PlanGroups(const CDuplicateGroups& groups, EKeepRule rule,
                                      const std::function<bool(const CActionFile&)>& fnIsReference);

// The planned groups as groups to write, kept file first.
CDuplicateGroups ToDuplicateGroups(const std::vector<CPlannedGroup>& planned);
