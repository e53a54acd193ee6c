/*
 * Carries out the platform's file calls on Windows in POSIX terms: each Win32 handle is wrapped in
 * a C run-time descriptor, and each failure becomes an errno value through ErrnoFromWin32. OpenAt
 * turns a WTF-8 name into an NT object name and opens it with NtCreateFile. That name is either
 * absolute, from LongWidePath, or relative to a folder handle. The descriptor it returns feeds
 * QueryIdentity, WidePathAt and MapReadOnlyView, which take its handle back through
 * HandleOfDescriptor. Windows times come out as nanoseconds since 1970 through NsFromFileTime.
 */
#include "platform/Win32Files_win32.h"

#include "platform/WideText_win32.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <vector>
#include <windows.h>
#include <winternl.h>

namespace {

constexpr std::int64_t TICKS_1601_TO_1970 = 116444736000000000LL;

// The NT name of a long path ("\\?\C:\x" is "\??\C:\x"), which NtCreateFile takes.
std::wstring NtNameOfLongPath(const std::wstring& strLong) {
    return L"\\??\\" + strLong.substr(4);
}

} // namespace

// Any code not listed falls to EIO, so a failure always maps to a nonzero errno and only
// ERROR_SUCCESS maps to 0.
int ErrnoFromWin32(std::uint32_t nError) {
    switch (nError) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EOPNOTSUPP;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_CANT_ACCESS_FILE:
        return ELOOP;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EIO;
    }
}

void* HandleOfDescriptor(int fd) {
    // _get_osfhandle gives -1 for a descriptor that is not open; that becomes null so callers test
    // a single value.
    const intptr_t nHandle = _get_osfhandle(fd);
    return nHandle == -1 ? nullptr : reinterpret_cast<HANDLE>(nHandle);
}

int DescriptorOfHandle(void* hHandle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(hHandle), _O_BINARY);
    // The handle is closed here on failure, so the caller is left holding nothing to release
    // whatever the outcome.
    if (fd < 0) {
        CloseHandle(hHandle);
        errno = EMFILE;
    }
    return fd;
}

// Resets fd only on success; on any failure fd is left as it was.
int OpenAt(int nDirFd, const CString& strName, EOpenFor openFor, bool bFollowLast,
           CFileDescriptor& fd) {
    std::wstring strWide;
    HANDLE hRoot = nullptr;
    // An absolute path becomes the NT name alone, with no root handle.
    if (nDirFd == CURRENT_FOLDER_FD) {
        std::wstring strLong;
        if (!LongWidePath(strName, strLong))
            return errno;
        strWide = NtNameOfLongPath(strLong);
    } else {
        // A relative name is resolved by NtCreateFile against hRoot; for ".", strWide stays empty,
        // which opens hRoot's own folder anew.
        hRoot = HandleOfDescriptor(nDirFd);
        if (!hRoot)
            return EBADF;
        // "." or nothing is the folder itself, opened anew.
        if (strName != "." && !WideFromUtf8(strName, strWide))
            return EINVAL;
        for (wchar_t& ch : strWide)
            if (ch == L'/')
                ch = L'\\';
    }
    // Every open may read attributes, so QueryIdentity works on any descriptor this returns;
    // SYNCHRONIZE is needed by the synchronous-I/O option.
    ACCESS_MASK nAccess = SYNCHRONIZE | FILE_READ_ATTRIBUTES;
    ULONG nOptions = FILE_SYNCHRONOUS_IO_NONALERT;
    switch (openFor) {
    case EOpenFor::Attributes:
        break;
    case EOpenFor::Reading:
        nAccess |= FILE_READ_DATA;
        // FILE_NON_DIRECTORY_FILE makes opening a folder for reading fail.
        nOptions |= FILE_NON_DIRECTORY_FILE;
        break;
    case EOpenFor::ReadingSequentially:
        nAccess |= FILE_READ_DATA;
        nOptions |= FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY;
        break;
    case EOpenFor::Listing:
        nAccess |= FILE_LIST_DIRECTORY | FILE_TRAVERSE;
        // FILE_DIRECTORY_FILE makes the open fail when the name is not a folder.
        nOptions |= FILE_DIRECTORY_FILE;
        break;
    case EOpenFor::Removal:
        // Removal adds no file-type option, so it opens files and folders alike.
        nAccess |= DELETE;
        break;
    }
    // Only the last component is affected: a reparse point there is opened itself rather than its
    // target.
    if (!bFollowLast)
        nOptions |= FILE_OPEN_REPARSE_POINT;
    UNICODE_STRING name;
    name.Buffer = strWide.data();
    name.Length = static_cast<USHORT>(strWide.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    // Length is a byte count in a USHORT, so the longest name is 0xFFFE bytes, 32767 characters; a
    // longer one is refused before NtCreateFile sees the truncated Length.
    if (strWide.size() * sizeof(wchar_t) > 0xFFFE)
        return ENAMETOOLONG;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, 0, hRoot, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE hFile = nullptr;
    // FILE_OPEN opens only an existing entry and never creates one. Sharing all three ways lets
    // others read, write, rename or delete the entry while it is open.
    const NTSTATUS nStatus = NtCreateFile(&hFile, nAccess, &attributes, &status, nullptr, 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          FILE_OPEN, nOptions, nullptr, 0);
    // Only negative NTSTATUS values are errors, so warnings count as success; an error reaches an
    // errno through its Win32 code.
    if (nStatus < 0)
        return ErrnoFromWin32(RtlNtStatusToDosError(nStatus));
    const int nFd = DescriptorOfHandle(hFile);
    // DescriptorOfHandle has already closed hFile when it fails, so nothing is left open here.
    if (nFd < 0)
        return EMFILE;
    fd.Reset(nFd);
    return 0;
}

int QueryIdentity(int fd, CFileIdentity& identity, unsigned& nMode, std::int64_t* pnChangedNs) {
    HANDLE hFile = HandleOfDescriptor(fd);
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    FILE_BASIC_INFO basic{};
    if (!hFile || !GetFileInformationByHandle(hFile, &info) ||
        !GetFileInformationByHandleEx(hFile, FileAttributeTagInfo, &tag, sizeof tag) ||
        !GetFileInformationByHandleEx(hFile, FileBasicInfo, &basic, sizeof basic))
        return hFile ? ErrnoFromWin32(GetLastError()) : EBADF;
    identity.nDevice = info.dwVolumeSerialNumber;
    // Joins the two halves of the 64-bit file index, e.g. high 1 and low 2 give 0x100000002;
    // together with the volume serial it tells files apart as inode and device do.
    identity.nInode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    identity.nSize = static_cast<std::int64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    identity.nModifiedNs =
        NsFromFileTime(static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                       info.ftLastWriteTime.dwLowDateTime);
    // The link test comes before the folder test, so a junction, which also carries the folder
    // attribute, is reported as a link.
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        IsReparseTagNameSurrogate(tag.ReparseTag))
        nMode = MODE_LINK;
    else if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        nMode = MODE_FOLDER;
    else if (GetFileType(hFile) == FILE_TYPE_DISK)
        nMode = MODE_REGULAR;
    else
        nMode = MODE_OTHER;
    if (nMode == MODE_FOLDER)
        identity.nSize = 0;
    if (pnChangedNs)
        *pnChangedNs = NsFromFileTime(basic.ChangeTime.QuadPart);
    return 0;
}

int QueryVolumeSerial(int fd, std::uint64_t& nSerial) {
    HANDLE hFile = HandleOfDescriptor(fd);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!hFile || !GetFileInformationByHandle(hFile, &info))
        return hFile ? ErrnoFromWin32(GetLastError()) : EBADF;
    nSerial = info.dwVolumeSerialNumber;
    return 0;
}

int WidePathAt(int nDirFd, const CString& strName, std::wstring& strPath) {
    if (nDirFd == CURRENT_FOLDER_FD)
        return LongWidePath(strName, strPath) ? 0 : errno;
    HANDLE hFolder = HandleOfDescriptor(nDirFd);
    if (!hFolder)
        return EBADF;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD nLength = GetFinalPathNameByHandleW(
            hFolder, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (nLength == 0)
            return ErrnoFromWin32(GetLastError());
        // On success GetFinalPathNameByHandleW returns the length without the terminator; when the
        // path does not fit, it returns the size it needs, terminator included. With 260 slots and
        // a 300-character path it returns 301, the buffer grows, and the next call fits.
        if (nLength < buffer.size()) {
            strPath.assign(buffer.data(), nLength);
            break;
        }
        buffer.resize(nLength + 1);
    }
    std::wstring strWideName;
    if (!WideFromUtf8(strName, strWideName))
        return EINVAL;
    // An empty name or "." names the folder itself, so the folder's own path is the result.
    if (strWideName.empty() || strWideName == L".")
        return 0;
    if (strPath.empty() || strPath.back() != L'\\')
        strPath += L'\\';
    strPath += strWideName;
    return 0;
}

std::int64_t NsFromFileTime(std::int64_t nTicks) {
    // E.g. TICKS_1601_TO_1970 plus 10,000,000 ticks, one second after 1970, gives 1,000,000,000
    // ns; times before 1970 come out negative.
    return (nTicks - TICKS_1601_TO_1970) * 100;
}

int MapReadOnlyView(int fd, std::int64_t nOffset, std::size_t nLength, void*& pData) {
    HANDLE hFile = HandleOfDescriptor(fd);
    if (!hFile)
        return EBADF;
    // The mapping object lives as long as a view of it: closing the handle here leaves the
    // view in place, and the object goes with the last view.
    HANDLE hMapping = CreateFileMappingW(hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!hMapping)
        return ErrnoFromWin32(GetLastError());
    // The offset is split into high and low 32 bits, e.g. 0x100010000 gives 1 and 0x10000; the
    // size 0 given to CreateFileMappingW maps the whole file.
    const auto nUnsigned = static_cast<std::uint64_t>(nOffset);
    pData = MapViewOfFile(hMapping, FILE_MAP_READ, static_cast<DWORD>(nUnsigned >> 32),
                          static_cast<DWORD>(nUnsigned & 0xFFFFFFFFu), nLength);
    // The error is read before CloseHandle can change the last error; on success ERROR_SUCCESS
    // turns into the return value 0.
    const DWORD nError = pData ? ERROR_SUCCESS : GetLastError();
    CloseHandle(hMapping);
    return ErrnoFromWin32(nError);
}

void UnmapReadOnlyView(void* pData) {
    UnmapViewOfFile(pData);
}

std::uint32_t SystemAllocationGranularity() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}
