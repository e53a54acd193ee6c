#include "platform/ErrorCodes.h"

#include <cstring>

// Windows has no quota errno: a full quota reports ENOSPC.
DWORD ErrorFromSystemErrno(int /*nErrno*/) {
    return ERROR_READ_FAULT;
}

CString ErrnoText(int nErrno) {
    char szBuffer[256] = {};
    if (strerror_s(szBuffer, sizeof szBuffer, nErrno) != 0)
        return CStringFormat("error %d", nErrno);
    return szBuffer;
}
