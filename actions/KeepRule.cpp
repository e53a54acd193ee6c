/*
 * Turns each duplicate group the search reported into a plan whose first file is the one to keep,
 * and turns plans back into groups to write. PlanGroups gives every file an identity: the recorded
 * one, or else one read from disk now. It marks reference files through the caller's callback and
 * narrows the candidates to references when there are any. Among those it prefers names no action
 * made, when any remain, then picks by Better and rotates the pick to the front. ToDuplicateGroups
 * reports each later file as a duplicate of the first.
 */
#include "actions/KeepRule.h"

#include "actions/PrivateName.h"
#include "platform/PathSeparator.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

// Whether a should stay rather than b under the rule (strictly: ties keep the earlier).
bool Better(EKeepRule rule, const CActionFile& a, const CActionFile& b) {
    // The comparisons are strict, so equal values return false and the earlier file stays; First
    // always returns false, so the first eligible file wins.
    switch (rule) {
    case EKeepRule::First:
        return false;
    case EKeepRule::Oldest:
        return a.identity.nModifiedNs < b.identity.nModifiedNs;
    case EKeepRule::Newest:
        return a.identity.nModifiedNs > b.identity.nModifiedNs;
    case EKeepRule::ShortestPath:
        return a.strPath.size() < b.strPath.size();
    case EKeepRule::LongestPath:
        return a.strPath.size() > b.strPath.size();
    }
    return false;
}

std::string_view FileName(const CString& strPath) {
    const std::size_t nSlash = FindLastSeparator(strPath);
    // A path with no separator is its own file name.
    return std::string_view(strPath).substr(nSlash == CString::npos ? 0 : nSlash + 1);
}

// The identity the search recorded, or the file's identity now where it recorded none.
CFileIdentity KnownIdentity(const CString& strPath, const CFileIdentity& recorded) {
    if (recorded.IsKnown())
        return recorded;
    CFileIdentity now;
    // Where the file cannot be examined either, the unknown recorded identity is returned.
    if (FileIdentityOf(strPath, now))
        return now;
    return recorded;
}

} // namespace

std::vector<CPlannedGroup>
PlanGroups(const CDuplicateGroups& groups, EKeepRule rule,
           const std::function<bool(const CActionFile&)>& fnIsReference) {
    std::vector<CPlannedGroup> planned;
    planned.reserve(groups.Groups().size());
    for (const CDuplicateGroup& group : groups.Groups()) {
        CPlannedGroup out;
        out.files.push_back({{group.strRepresentative,
                              KnownIdentity(group.strRepresentative, group.idRepresentative)},
                             false,
                             false});
        for (std::size_t i = 0; i < group.duplicates.size(); ++i) {
            // Duplicates beyond the recorded identities get an unknown one, which KnownIdentity
            // then reads from disk.
            const CFileIdentity recorded =
                i < group.duplicateIds.size() ? group.duplicateIds[i] : CFileIdentity{};
            out.files.push_back(
                {{group.duplicates[i], KnownIdentity(group.duplicates[i], recorded)},
                 false,
                 false});
        }
        bool bAnyReference = false;
        for (CPlannedFile& file : out.files) {
            // An empty callback marks no file as a reference.
            file.bReference = fnIsReference && fnIsReference(file.file);
            bAnyReference = bAnyReference || file.bReference;
        }
        // A name an action gave a file for a moment (left behind by a killed run) is never
        // kept over a file of the user's.
        bool bAnyUsers = false;
        // Only candidates count here. When every candidate has a private name, bAnyUsers stays
        // false and private names stay eligible, so some file is always chosen.
        for (const CPlannedFile& file : out.files)
            bAnyUsers = bAnyUsers || ((!bAnyReference || file.bReference) &&
                                      !IsPrivateName(FileName(file.file.strPath)));
        std::size_t nKept = out.files.size();
        for (std::size_t i = 0; i < out.files.size(); ++i) {
            if (bAnyReference && !out.files[i].bReference)
                continue;
            if (bAnyUsers && IsPrivateName(FileName(out.files[i].file.strPath)))
                continue;
            // nKept equal to the size means nothing has been chosen yet. Under Newest with times
            // 5, 9, 9 the pick goes to index 0, then to 1; 9 > 9 fails, so index 1 stays.
            if (nKept == out.files.size() || Better(rule, out.files[i].file, out.files[nKept].file))
                nKept = i;
        }
        // The kept file goes first; the others keep their order.
        std::rotate(out.files.begin(), out.files.begin() + static_cast<std::ptrdiff_t>(nKept),
                    out.files.begin() + static_cast<std::ptrdiff_t>(nKept) + 1);
        // A file whose identity stayed unknown is never marked as another name of the kept file.
        for (std::size_t i = 1; i < out.files.size(); ++i)
            out.files[i].bSameAsKept =
                out.files[i].file.identity.IsKnown() &&
                out.files[i].file.identity.SameFileAs(out.files.front().file.identity);
        planned.push_back(std::move(out));
    }
    return planned;
}

CDuplicateGroups ToDuplicateGroups(const std::vector<CPlannedGroup>& planned) {
    CDuplicateGroups groups;
    for (const CPlannedGroup& group : planned)
        for (std::size_t i = 1; i < group.files.size(); ++i)
            groups.OnDuplicateFound(group.files.front().file.strPath, group.files[i].file.strPath,
                                    group.files.front().file.identity,
                                    group.files[i].file.identity);
    return groups;
}
