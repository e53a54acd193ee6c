// The error codes that the comparison methods and file actions report. The numbers are fixed
// by the program, the same on every platform; POSIX errno values are mapped onto them.
#pragma once

#include "platform/ByteString.h"

#include <cstdint>

using DWORD = std::uint32_t;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
inline constexpr DWORD ERROR_CRC = 23;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;
inline constexpr DWORD ERROR_FILE_INVALID = 1006;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;

// Maps an errno value to the code above that means the same.
DWORD ErrorFromErrno(int nErrno);

// The code of an errno value that only some systems have (EDQUOT); ERROR_READ_FAULT for any
// other value.
DWORD ErrorFromSystemErrno(int nErrno);

// The calling thread's last error, that is ErrorFromErrno(errno).
DWORD GetLastError();

// The system's own words for an errno value, for messages to the user.
CString ErrnoText(int nErrno);
