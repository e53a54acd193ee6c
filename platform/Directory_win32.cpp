#include "platform/Directory.h"
#include "platform/PathSeparator.h"
#include "platform/WideText_win32.h"
#include "platform/Win32Files_win32.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>
#include <windows.h>

// Folders are opened relative to their parent's handle (NtCreateFile with a root folder, the
// counterpart of openat), and a reparse point below a root (a symbolic link, a junction, a
// mount point) is opened as itself and refused, never followed. A folder is listed with
// GetFileInformationByHandleEx, which gives each entry's file index beside its name, so the
// identity of every entry (the folder's volume serial number and the entry's file index) comes
// with the listing.

namespace {

// Opens the folder strName of nParentFd as itself; a link there is refused with ELOOP.
CFileDescriptor OpenFolderNoLink(int nParentFd, const CString& strName) {
    CFileDescriptor fd;
    if (const int nError = OpenAt(nParentFd, strName, EOpenFor::Listing, false, fd)) {
        errno = nError;
        return {};
    }
    CFileIdentity identity;
    unsigned nMode = 0;
    if (const int nError = QueryIdentity(fd.Get(), identity, nMode, nullptr)) {
        errno = nError;
        return {};
    }
    if (!IsFolderMode(nMode)) {
        errno = nMode == MODE_LINK ? ELOOP : ENOTDIR;
        return {};
    }
    return fd;
}

// Whether a listed entry is a reparse point that stands for another name.
bool IsLinkEntry(const FILE_ID_BOTH_DIR_INFO& info) {
    // For a reparse point the extended-attribute size field holds the reparse tag.
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           IsReparseTagNameSurrogate(info.EaSize);
}

} // namespace

CFileDescriptor OpenWalkRoot(const CString& strPath) {
    if (strPath.empty()) {
        errno = ENOENT;
        return {};
    }
    CFileDescriptor fd;
    if (const int nError = OpenAt(CURRENT_FOLDER_FD, strPath, EOpenFor::Listing, true, fd)) {
        errno = nError;
        return {};
    }
    return fd;
}

CFileDescriptor OpenSubfolder(int nParentFd, const CString& strName) {
    return OpenFolderNoLink(nParentFd, strName);
}

CFileDescriptor OpenFolderBeneath(int nRootFd, const CString& strRelative,
                                  bool /*bComponentWise*/) {
    // One component at a time, each checked: the system has no resolution that refuses
    // reparse points on the way.
    const std::vector<CString> components = PathComponents(strRelative);
    if (components.empty())
        return OpenFolderNoLink(nRootFd, ".");
    CFileDescriptor current;
    int nAt = nRootFd;
    for (const CString& strPart : components) {
        if (strPart == "..") {
            errno = EINVAL;
            return {};
        }
        CFileDescriptor next = OpenFolderNoLink(nAt, strPart);
        if (!next)
            return {};
        current = std::move(next);
        nAt = current.Get();
    }
    return current;
}

// Windows has no pseudo file systems of kernel views under a drive: every folder holds files.
bool HoldsStoredFiles(int /*nFolderFd*/) {
    return true;
}

bool ReadFolderEntries(int nFolderFd, std::vector<CFolderEntry>& entries) {
    entries.clear();
    HANDLE hFolder = HandleOfDescriptor(nFolderFd);
    std::uint64_t nVolume = 0;
    if (!hFolder || QueryVolumeSerial(nFolderFd, nVolume) != 0) {
        errno = EBADF;
        return false;
    }
    constexpr DWORD BUFFER_BYTES = 64u << 10;
    // The records are aligned to 8 bytes, as the system writes them.
    auto pBuffer = std::make_unique<std::uint64_t[]>(BUFFER_BYTES / sizeof(std::uint64_t));
    bool bOk = true;
    // The first request starts the listing over, whatever an earlier reader of the handle did.
    FILE_INFO_BY_HANDLE_CLASS infoClass = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(hFolder, infoClass, pBuffer.get(), BUFFER_BYTES)) {
            const DWORD nError = GetLastError();
            if (nError != ERROR_NO_MORE_FILES) {
                errno = ErrnoFromWin32(nError);
                bOk = false;
            }
            break;
        }
        infoClass = FileIdBothDirectoryInfo;
        const auto* pAt = reinterpret_cast<const unsigned char*>(pBuffer.get());
        for (;;) {
            const auto& info = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(pAt);
            CFolderEntry& entry = entries.emplace_back();
            entry.strName = Utf8FromWide(info.FileName, info.FileNameLength / sizeof(wchar_t));
            if (entry.strName == "." || entry.strName == "..") {
                entry.kind = EEntryKind::Directory;
            } else if (!IsLinkEntry(info) && !(info.FileAttributes & FILE_ATTRIBUTE_DEVICE)) {
                entry.kind = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                                 ? EEntryKind::Directory
                                 : EEntryKind::File;
                entry.identity.nDevice = nVolume;
                entry.identity.nInode = static_cast<std::uint64_t>(info.FileId.QuadPart);
                entry.identity.nSize = entry.kind == EEntryKind::File ? info.EndOfFile.QuadPart : 0;
                entry.identity.nModifiedNs = NsFromFileTime(info.LastWriteTime.QuadPart);
                entry.nChangedNs = NsFromFileTime(info.ChangeTime.QuadPart);
            }
            if (info.NextEntryOffset == 0)
                break;
            pAt += info.NextEntryOffset;
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const CFolderEntry& a, const CFolderEntry& b) { return a.strName < b.strName; });
    return bOk;
}

CString MakeAbsolutePath(const CString& strPath) {
    std::wstring strWide;
    if (!WideFromUtf8(strPath.empty() ? CString(".") : strPath, strWide))
        return strPath;
    std::vector<wchar_t> full(strWide.size() + MAX_PATH);
    for (;;) {
        const DWORD nLength = GetFullPathNameW(strWide.c_str(), static_cast<DWORD>(full.size()),
                                               full.data(), nullptr);
        if (nLength == 0)
            return strPath;
        if (nLength < full.size())
            return Utf8FromWide(full.data(), nLength);
        full.resize(nLength + 1);
    }
}
