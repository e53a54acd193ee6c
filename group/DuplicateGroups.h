// The duplicates a search has reported, gathered into groups: one group per representative,
// in the order the groups were created, each with its duplicates in the order reported.
#pragma once

#include "platform/ByteString.h"
#include "platform/FileIdentity.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

struct CDuplicateGroup {
    CString strRepresentative;
    std::vector<CString> duplicates;
    // The identities the files had when reported (unknown where the reporter gave none).
    CFileIdentity idRepresentative;
    std::vector<CFileIdentity> duplicateIds;

    // For each file of the group, representative first: the position of an earlier file of
    // the group that is the same file (same device and inode), or -1.
    std::vector<int> SameFilePositions() const;
};

class CDuplicateGroups {
public:
    // Records one reported pair; the first report for a representative creates its group.
    void OnDuplicateFound(const CString& strRepresentative, const CString& strDuplicate,
                          const CFileIdentity& idRepresentative = {},
                          const CFileIdentity& idDuplicate = {});
    // Forgets every group (a new search starts).
    void Clear();

    const std::vector<CDuplicateGroup>& Groups() const { return m_groups; }
    // The number of duplicates reported, representatives not counted.
    std::size_t DuplicateCount() const { return m_nDuplicates; }

private:
    std::vector<CDuplicateGroup> m_groups;
    std::unordered_map<CString, std::size_t> m_groupOf;
    std::size_t m_nDuplicates = 0;
};
