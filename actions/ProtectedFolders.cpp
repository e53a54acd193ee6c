#include "actions/ProtectedFolders.h"

#include "platform/FileFind.h"
#include "platform/PathExists.h"
#include "platform/PathSeparator.h"

#include <cerrno>

namespace {

// Calls fnAdd with the identity of every folder below the one finder enumerates (no link
// followed, as the walks of a search go).
template <typename FnAdd>
void ForEachSubfolder(CFileFind& finder, const FnAdd& fnAdd) {
    bool bMore = true;
    while (bMore) {
        bMore = finder.FindNextFile();
        if (finder.IsDots() || !finder.IsDirectory())
            continue;
        fnAdd(finder.GetIdentity());
        CFileFind subfolder;
        if (subfolder.FindSubfolder(finder))
            ForEachSubfolder(subfolder, fnAdd);
    }
}

} // namespace

int CProtectedFolders::Add(const CString& strPath) {
    CFileIdentity identity;
    if (!FileIdentityFollowingLinks(strPath, identity))
        return errno;
    EPathKind kind = EPathKind::Missing;
    if (const int nError = PathKindOf(strPath, kind))
        return nError;
    if (kind != EPathKind::Folder) {
        m_files.insert(KeyOf(identity));
    } else {
        m_folders.insert(KeyOf(identity));
        // A subfolder may be reached by another path (a bind mount of it): it is known by its
        // identity as well.
        CFileFind finder;
        if (finder.FindFile(strPath))
            ForEachSubfolder(finder, [this](const CFileIdentity& folder) {
                if (folder.IsKnown())
                    m_folders.insert(KeyOf(folder));
            });
    }
    m_known.clear();
    return 0;
}

bool CProtectedFolders::Holds(const CActionFile& file) const {
    if (IsEmpty())
        return false;
    CFileIdentity identity = file.identity;
    if (!identity.IsKnown() && !FileIdentityOf(file.strPath, identity))
        identity = {};
    if (identity.IsKnown() && m_files.count(KeyOf(identity)) != 0)
        return true;
    CString strFolder;
    CString strName;
    SplitPath(file.strPath, strFolder, strName);
    return FolderOrAboveProtected(strFolder);
}

bool CProtectedFolders::HoldsFolder(const CString& strFolder, const CFileIdentity& identity) const {
    if (m_folders.count(KeyOf(identity)) != 0)
        return true;
    CString strParent;
    CString strName;
    SplitPath(strFolder, strParent, strName);
    return !strName.empty() && FolderOrAboveProtected(strParent);
}

bool CProtectedFolders::FolderOrAboveProtected(const CString& strFolder) const {
    if (m_folders.empty())
        return false;
    if (const auto it = m_known.find(strFolder); it != m_known.end())
        return it->second;
    bool bProtected = false;
    // Links are followed: below a searched folder there are none (the walk follows none), and
    // above it the path is the one the user named, which leads where it leads.
    CFileIdentity identity;
    if (FileIdentityFollowingLinks(strFolder, identity) && m_folders.count(KeyOf(identity)) != 0) {
        bProtected = true;
    } else {
        CString strParent;
        CString strName;
        SplitPath(strFolder, strParent, strName);
        // The top ("/", or "." for a relative path) has no folder above it.
        if (!strName.empty() && strParent != strFolder)
            bProtected = FolderOrAboveProtected(strParent);
    }
    m_known.emplace(strFolder, bProtected);
    return bProtected;
}
