#include "actions/ProtectedFolders.h"

#include "platform/FileFind.h"
#include "platform/PathExists.h"
#include "platform/PathSeparator.h"

#include <cerrno>

namespace {

// Calls fnFolder with the identity of every folder below the one finder enumerates, and
// fnFile with that of every regular file (no link followed, as the walks of a search go).
template <typename FnFolder, typename FnFile>
void ForEachBelow(CFileFind& finder, const FnFolder& fnFolder, const FnFile& fnFile) {
    bool bMore = true;
    while (bMore) {
        bMore = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        if (finder.IsFile())
            fnFile(finder.GetIdentity());
        if (!finder.IsDirectory())
            continue;
        fnFolder(finder.GetIdentity());
        CFileFind subfolder;
        if (subfolder.FindSubfolder(finder))
            ForEachBelow(subfolder, fnFolder, fnFile);
    }
}

} // namespace

int CProtectedFolders::Add(const CString& strPath, bool bWalk) {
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
        // A subfolder or a file may be reached by another path (a bind mount, a hard link):
        // each is known by its identity as well.
        CFileFind finder;
        if (bWalk && finder.FindFile(strPath))
            ForEachBelow(
                finder,
                [this](const CFileIdentity& folder) {
                    if (folder.IsKnown())
                        m_folders.insert(KeyOf(folder));
                },
                [this](const CFileIdentity& file) {
                    if (file.IsKnown())
                        m_files.insert(KeyOf(file));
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
