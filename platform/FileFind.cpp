/*
 * Walks folders for CFileFind. FindFile opens and reads the starting folder. FindSubfolder opens a
 * child beneath the shared root and checks its identity against the parent's listing. FindNextFile
 * then steps an index through the entries already read, and a failed or empty read closes the
 * object, resetting every field.
 */
#include "platform/FileFind.h"

#include "platform/PathSeparator.h"

namespace {

const CFolderEntry g_noEntry;

} // namespace

bool CFileFind::FindFile(const CString& strFolder) {
    Close();
    if (strFolder.empty())
        return false;
    CFileDescriptor root = OpenWalkRoot(strFolder);
    if (!root)
        return false;
    m_strFolder = MakeAbsolutePath(strFolder);
    if (!ReadFolder(root))
        return false;
    m_pRoot = std::make_shared<const CFileDescriptor>(std::move(root));
    return true;
}

bool CFileFind::FindSubfolder(const CFileFind& parent) {
    Close();
    if (!parent.m_pRoot || !parent.IsDirectory() || parent.IsDots())
        return false;
    const CFolderEntry& entry = parent.Current();
    CString strRelative = parent.m_strRelative.empty()
                              ? entry.strName
                              : parent.m_strRelative + g_chPathSeparator + entry.strName;
    // The child is opened by its path relative to the root, not by its full path, so m_strRelative
    // grows by one name at each level.
    CFileDescriptor fd = OpenFolderBeneath(parent.m_pRoot->Get(), strRelative);
    CFileIdentity opened;
    if (!fd || !FileIdentityOfDescriptor(fd.Get(), opened) || !opened.SameFileAs(entry.identity))
        return false;
    m_strRelative = std::move(strRelative);
    m_strFolder = parent.GetFilePath();
    if (!ReadFolder(fd))
        return false;
    m_pRoot = parent.m_pRoot;
    return true;
}

bool CFileFind::ReadFolder(const CFileDescriptor& fd) {
    // A read error ends the folder as its end would: what was read is enumerated.
    ReadFolderEntries(fd.Get(), m_entries);
    if (m_entries.empty()) {
        Close();
        return false;
    }
    return true;
}

// With two entries, the first call sets current to 0 and returns true. The second sets current to
// 1 and returns false, and a third leaves current at 1 and returns false.
bool CFileFind::FindNextFile() {
    if (m_nNext >= m_entries.size())
        return false;
    m_nCurrent = m_nNext++;
    return m_nNext < m_entries.size();
}

void CFileFind::Close() {
    m_pRoot.reset();
    m_strRelative.clear();
    m_strFolder.clear();
    m_entries.clear();
    m_nCurrent = m_nNext = 0;
}

const CFolderEntry& CFileFind::Current() const {
    // Before the first FindNextFile, a default entry stands in for the current one.
    return m_nNext == 0 || m_nCurrent >= m_entries.size() ? g_noEntry : m_entries[m_nCurrent];
}

bool CFileFind::IsDots() const {
    const CString& strName = Current().strName;
    return strName == "." || strName == "..";
}

CString CFileFind::GetFilePath() const {
    return JoinPath(m_strFolder, Current().strName);
}
