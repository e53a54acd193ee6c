#include "group/WalkExclusions.h"

#include "platform/Directory.h"
#include "platform/Process.h"

#include <algorithm>
#include <string>

CWalkExclusions CWalkExclusions::OwnOutput(const CString& strHomeTrash,
                                           const std::vector<CString>& extraFolders) {
    CWalkExclusions exclusions;
    exclusions.m_bOwnOutput = true;
    exclusions.m_strUid = std::to_string(EffectiveUserId());
    exclusions.m_strTrashName = ".Trash-" + exclusions.m_strUid;
    CFileIdentity identity;
    if (!strHomeTrash.empty() && FileIdentityFollowingLinks(strHomeTrash, identity))
        exclusions.AddFolder(identity);
    for (const CString& strFolder : extraFolders)
        if (FileIdentityFollowingLinks(strFolder, identity))
            exclusions.AddFolder(identity);
    return exclusions;
}

void CWalkExclusions::AddFolder(const CFileIdentity& identity) {
    m_folders.emplace_back(identity.nDevice, identity.nInode);
}

bool CWalkExclusions::Excludes(std::string_view strParentName, std::string_view strName,
                               const CFileIdentity& identity) const {
    const bool bTrashByName =
        !m_strTrashName.empty() &&
        (strName == m_strTrashName || (strParentName == ".Trash" && strName == m_strUid));
    return bTrashByName ||
           std::find(m_folders.begin(), m_folders.end(),
                     std::make_pair(identity.nDevice, identity.nInode)) != m_folders.end();
}

bool CWalkExclusions::ExcludesListed(const std::vector<CFolderEntry>& entries) const {
    return m_bOwnOutput &&
           std::any_of(entries.begin(), entries.end(), [](const CFolderEntry& entry) {
               return entry.kind == EntryKind::File && entry.strName == MOVE_TARGET_NOTE;
           });
}
