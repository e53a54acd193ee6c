// The Win32 file calls that the *_win32.cpp sources share, in the program's terms: descriptors
// (C run-time descriptors over Win32 handles, so that every layer keeps its one int owner),
// errno values, WTF-8 names. This header includes no Windows header, so that a source may
// include it beside the program's error codes, whose names the Windows headers also define.
#pragma once

#include "platform/ByteString.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <string>

// File types as FileIdentityAt reports them (the st_mode type bits of POSIX): a reparse point
// that stands for another name (a symbolic link, a junction, a mount point) is a link, which
// is neither file nor folder; a device or pipe is "other".
inline constexpr unsigned MODE_TYPE_MASK = 0xF000;
inline constexpr unsigned MODE_REGULAR = 0x8000;
inline constexpr unsigned MODE_FOLDER = 0x4000;
inline constexpr unsigned MODE_LINK = 0xA000;
inline constexpr unsigned MODE_OTHER = 0x1000;

// The errno value that means what the Win32 error code means.
int ErrnoFromWin32(std::uint32_t nError);

// The Win32 handle under a descriptor (a HANDLE), or null.
void* HandleOfDescriptor(int fd);
// A descriptor that owns the handle; -1, with the handle closed and errno EMFILE, when the
// run-time library has no descriptor left.
int DescriptorOfHandle(void* hHandle);

// What an open is for.
enum class EOpenFor {
    // Its attributes only (identity, size, times).
    Attributes,
    // Reading a regular file's data.
    Reading,
    // The same, once from start to end: the system may read further ahead than usual.
    ReadingSequentially,
    // Listing a folder (a folder only).
    Listing,
    // Removing or renaming the entry.
    Removal,
};
// Opens strName relative to the open folder nDirFd (CURRENT_FOLDER_FD: strName is a path, of
// any length), sharing it with every other reader, writer and remover as POSIX does. With
// bFollowLast false, a reparse point in the last component is opened as itself, never
// followed; components before it are resolved by the system. Returns 0 or an errno.
int OpenAt(int nDirFd, const CString& strName, EOpenFor openFor, bool bFollowLast,
           CFileDescriptor& fd);

// The identity, type (MODE_...) and change time of an open descriptor. Returns 0 or an errno.
int QueryIdentity(int fd, CFileIdentity& identity, unsigned& nMode, std::int64_t* pnChangedNs);
// The volume serial number of the volume that holds the open descriptor's file.
int QueryVolumeSerial(int fd, std::uint64_t& nSerial);

// The long form of the path of strName in the open folder nDirFd (CURRENT_FOLDER_FD: of the
// path strName itself). Returns 0 or an errno.
int WidePathAt(int nDirFd, const CString& strName, std::wstring& strPath);

// Maps nLength bytes of the open file from nOffset (a multiple of the allocation granularity)
// read-only: pData receives the view. Returns 0 or an errno.
int MapReadOnlyView(int fd, std::int64_t nOffset, std::size_t nLength, void*& pData);
void UnmapReadOnlyView(void* pData);
// The system's allocation granularity, which every view offset is a multiple of.
std::uint32_t SystemAllocationGranularity();

// Nanoseconds since 1970 from a Windows time (100-nanosecond ticks since 1601).
std::int64_t NsFromFileTime(std::int64_t nTicks);
