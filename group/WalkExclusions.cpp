/*
 * Recognizes the folders a walk leaves out in three ways: by device and inode pairs gathered from
 * the home trash, the extra folders and the digest cache's folder; by the trash standard's path
 * shapes; and by contents, a move note or a Trash folder holding files and info. The name and
 * contents checks run only on an object built by OwnOutput; a default one matches only the
 * identities added to it. Excludes decides before a subfolder is entered, ExcludesListed after its
 * entries are read, and ExcludesRoot climbs from a named root through each folder above it.
 */
#include "group/WalkExclusions.h"

#include "cache/DigestCache.h"
#include "platform/Directory.h"
#include "platform/PathExists.h"
#include "platform/PathSeparator.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

bool AllDigits(std::string_view strText) {
    // Empty text is not digits, so a bare ".Trash-" or ".Trash/" with no number never matches.
    return !strText.empty() && strText.find_first_not_of("0123456789") == std::string_view::npos;
}

// Splits the last component off a path: the name, and what stands before it.
std::string_view LastName(std::string_view& strPath) {
    // Trailing separators go first, so "/a/b/" yields "b" and leaves "/a"; the size check keeps a
    // lone one-character path from being emptied.
    while (strPath.size() > 1 && IsPathSeparator(strPath.back()))
        strPath.remove_suffix(1);
    const std::size_t nSlash = FindLastSeparator(strPath);
    const std::string_view strName =
        nSlash == std::string_view::npos ? strPath : strPath.substr(nSlash + 1);
    strPath = nSlash == std::string_view::npos ? std::string_view() : strPath.substr(0, nSlash);
    return strName;
}

// Whether a folder's path names a trash folder as the trash standard lays them out.
bool IsTrashByName(std::string_view strPath) {
    // Each call peels one more component, so "/home/u/.local/share/Trash" gives "Trash", "share",
    // ".local".
    const std::string_view strName = LastName(strPath);
    const std::string_view strParent = LastName(strPath);
    const std::string_view strGrandparent = LastName(strPath);
    // The 7 skipped characters are ".Trash-", so ".Trash-1000" tests "1000".
    return (strName.starts_with(".Trash-") && AllDigits(strName.substr(7))) ||
           (strParent == ".Trash" && AllDigits(strName)) ||
           (strName == "Trash" && strParent == "share" && strGrandparent == ".local");
}

} // namespace

CWalkExclusions CWalkExclusions::OwnOutput(const CString& strHomeTrash,
                                           const std::vector<CString>& extraFolders) {
    CWalkExclusions exclusions;
    exclusions.m_bOwnOutput = true;
    CFileIdentity identity;
    // Links are followed here, so a trash reached through a link is still known by the folder it
    // points to.
    if (!strHomeTrash.empty() && FileIdentityFollowingLinks(strHomeTrash, identity))
        exclusions.AddFolder(identity);
    for (const CString& strFolder : extraFolders)
        if (FileIdentityFollowingLinks(strFolder, identity))
            exclusions.AddFolder(identity);
    // The folder of the user's digest cache, which holds nothing else.
    CString strCacheFolder;
    CString strCacheName;
    SplitPath(CDigestCache::DefaultPath(), strCacheFolder, strCacheName);
    if (!strCacheFolder.empty() && FileIdentityFollowingLinks(strCacheFolder, identity))
        exclusions.AddFolder(identity);
    return exclusions;
}

void CWalkExclusions::AddFolder(const CFileIdentity& identity) {
    m_folders.emplace_back(identity.nDevice, identity.nInode);
}

bool CWalkExclusions::Excludes(std::string_view strPath, const CFileIdentity& identity) const {
    // Matching by identity holds for any object; matching by name holds only for one built by
    // OwnOutput.
    return (m_bOwnOutput && IsTrashByName(strPath)) ||
           std::find(m_folders.begin(), m_folders.end(),
                     std::make_pair(identity.nDevice, identity.nInode)) != m_folders.end();
}

bool CWalkExclusions::ExcludesListed(std::string_view strPath,
                                     const std::vector<CFolderEntry>& entries) const {
    if (!m_bOwnOutput)
        return false;
    auto fnHas = [&entries](EEntryKind kind, std::string_view strName) {
        return std::any_of(entries.begin(), entries.end(), [&](const CFolderEntry& entry) {
            return entry.kind == kind && entry.strName == strName;
        });
    };
    // The note counts only as a regular file entry; a folder of that name does not mark a target.
    if (fnHas(EEntryKind::File, MOVE_TARGET_NOTE))
        return true;
    std::string_view strRest = strPath;
    return LastName(strRest) == "Trash" && fnHas(EEntryKind::Directory, "files") &&
           fnHas(EEntryKind::Directory, "info");
}

bool CWalkExclusions::ExcludesRoot(const CString& strRoot) const {
    if (!m_bOwnOutput)
        return false;
    CString strFolder = strRoot;
    for (;;) {
        CFileIdentity identity;
        // A path that cannot be asked about still goes through the name, note and layout checks
        // below.
        if (!FileIdentityFollowingLinks(strFolder, identity))
            identity = {};
        if (Excludes(strFolder, identity) || PathFileExists(JoinPath(strFolder, MOVE_TARGET_NOTE)))
            return true;
        std::string_view strRest = strFolder;
        if (LastName(strRest) == "Trash" && IsExistingFolder(JoinPath(strFolder, "files")) &&
            IsExistingFolder(JoinPath(strFolder, "info")))
            return true;
        CString strParent;
        CString strName;
        SplitPath(strFolder, strParent, strName);
        // The climb ends when no name is left or the parent is the folder itself, so it stops at
        // the top of the path.
        if (strName.empty() || strParent == strFolder)
            return false;
        strFolder = strParent;
    }
}
