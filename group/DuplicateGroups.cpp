/*
 * Gathers reported pairs into groups keyed by representative path, and tells which files of a
 * group are one file under several names. m_groupOf maps each representative to its index in
 * m_groups, so later reports append to the same group.
 */
#include "group/DuplicateGroups.h"

#include <map>
#include <utility>

std::vector<int> CDuplicateGroup::SameFilePositions() const {
    std::vector<CFileIdentity> ids = {idRepresentative};
    ids.insert(ids.end(), duplicateIds.begin(), duplicateIds.end());
    std::vector<int> positions(ids.size(), -1);
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> firstOf;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i].IsKnown())
            continue;
        // The first position holding a device and inode stays in the map; a later one points back
        // to it. For example, identities A, B, A give -1, -1, 0. Unknown identities are skipped
        // and stay -1.
        const auto [it, bNew] =
            firstOf.try_emplace({ids[i].nDevice, ids[i].nInode}, static_cast<int>(i));
        if (!bNew)
            positions[i] = it->second;
    }
    return positions;
}

void CDuplicateGroups::OnDuplicateFound(const CString& strRepresentative,
                                        const CString& strDuplicate,
                                        const CFileIdentity& idRepresentative,
                                        const CFileIdentity& idDuplicate) {
    auto [it, bNew] = m_groupOf.try_emplace(strRepresentative, m_groups.size());
    if (bNew)
        m_groups.push_back(CDuplicateGroup{strRepresentative, {}, idRepresentative, {}});
    m_groups[it->second].duplicates.push_back(strDuplicate);
    m_groups[it->second].duplicateIds.push_back(idDuplicate);
    ++m_nDuplicates;
}

void CDuplicateGroups::Clear() {
    m_groups.clear();
    m_groupOf.clear();
    m_nDuplicates = 0;
}
