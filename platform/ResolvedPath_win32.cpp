#include "platform/EntryLink.h"
#include "platform/PathSeparator.h"
#include "platform/ResolvedPath.h"
#include "platform/WideText_win32.h"
#include "platform/Win32Files_win32.h"

#include <cerrno>

// The parent folder is reached one component at a time from the root of its drive or share,
// each opened relative to the one before as itself: a reparse point anywhere on the way (a
// symbolic link, a junction, a mount point) is refused with ELOOP, never followed.

namespace {

// The length of the root of a long-form path: "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t LongRootLength(const std::wstring& strPath) {
    if (strPath.starts_with(L"\\\\?\\UNC\\")) {
        std::size_t nAt = strPath.find(L'\\', 8);
        if (nAt == std::wstring::npos)
            return strPath.size();
        nAt = strPath.find(L'\\', nAt + 1);
        return nAt == std::wstring::npos ? strPath.size() : nAt + 1;
    }
    return strPath.size() >= 7 ? 7 : strPath.size();
}

int WalkFolderNoLinks(const CString& strFolder, CFileDescriptor& fd) {
    std::wstring strLong;
    if (!LongWidePath(strFolder, strLong))
        return errno;
    const std::size_t nRoot = LongRootLength(strLong);
    CFileDescriptor current;
    if (const int nError = OpenAt(CURRENT_FOLDER_FD, Utf8FromWide(strLong.substr(0, nRoot)),
                                  EOpenFor::Listing, true, current))
        return nError;
    for (const CString& strPart : PathComponents(Utf8FromWide(strLong.substr(nRoot)))) {
        CFileDescriptor next;
        if (const int nError = OpenAt(current.Get(), strPart, EOpenFor::Attributes, false, next))
            return nError;
        CFileIdentity identity;
        unsigned nMode = 0;
        if (const int nError = QueryIdentity(next.Get(), identity, nMode, nullptr))
            return nError;
        if (!IsFolderMode(nMode))
            return nMode == MODE_LINK ? ELOOP : ENOTDIR;
        current = std::move(next);
    }
    fd = std::move(current);
    return 0;
}

} // namespace

int CResolvedPath::Resolve(const CString& strPath) {
    m_parent.Reset();
    m_strName.clear();
    CString strFolder;
    CString strName;
    SplitPath(strPath, strFolder, strName);
    if (strName.empty() || strName == "." || strName == "..")
        return EINVAL;
    CFileDescriptor parent;
    if (const int nError = WalkFolderNoLinks(strFolder, parent))
        return nError;
    m_parent = std::move(parent);
    m_strName = std::move(strName);
    return 0;
}

int CResolvedPath::IdentityNow(CFileIdentity& identity) const {
    if (!m_parent)
        return EBADF;
    unsigned nMode = 0;
    return FileIdentityAt(m_parent.Get(), m_strName.c_str(), identity, nMode) ? 0 : errno;
}

int CResolvedPath::OpenForReading(CFileDescriptor& fd) const {
    if (!m_parent)
        return EBADF;
    CFileDescriptor file;
    if (const int nError = OpenAt(m_parent.Get(), m_strName, EOpenFor::Reading, false, file))
        return nError;
    CFileIdentity identity;
    unsigned nMode = 0;
    if (const int nError = QueryIdentity(file.Get(), identity, nMode, nullptr))
        return nError;
    if (!IsRegularFileMode(nMode))
        return IsFolderMode(nMode) ? EISDIR : EINVAL;
    fd = std::move(file);
    return 0;
}

int CResolvedPath::Unlink() const {
    if (!m_parent)
        return EBADF;
    return UnlinkEntryAt(m_parent.Get(), m_strName);
}

int OpenFolder(const CString& strFolder, CFileDescriptor& fd) {
    CFileDescriptor folder;
    if (const int nError = OpenAt(CURRENT_FOLDER_FD, strFolder, EOpenFor::Listing, true, folder))
        return nError;
    fd = std::move(folder);
    return 0;
}

// The walk is the only resolution here.
void SetResolveByWalk(bool /*bWalk*/) {}
