#include "platform/FileSystemIdentity.h"
#include "platform/Win32Files_win32.h"

#include <string>
#include <windows.h>

// The volume serial number names the file system; its type is a hash of the file system's
// name ("NTFS", "ReFS", "FAT32"...). NTFS and ReFS keep a change time of their own and stable
// file indexes; FAT and exFAT have neither.

bool FileSystemIdentityAt(int nDirFd, const char* pszName, CFileSystemIdentity& identity) {
    CFileDescriptor fd;
    if (OpenAt(nDirFd, pszName, EOpenFor::Attributes, false, fd) != 0)
        return false;
    DWORD nSerial = 0;
    wchar_t szType[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(HandleOfDescriptor(fd.Get()), nullptr, 0, &nSerial, nullptr,
                                       nullptr, szType, MAX_PATH + 1))
        return false;
    const std::wstring strType(szType);
    std::uint32_t nHash = 2166136261u;
    for (const wchar_t ch : strType)
        nHash = (nHash ^ static_cast<std::uint32_t>(ch)) * 16777619u;
    identity.nFsid = nSerial;
    identity.nType = nHash;
    identity.bChangeTimeKept = strType == L"NTFS" || strType == L"ReFS";
    return true;
}
