#include "platform/ErrorCodes.h"

#include <cerrno>
#include <cstring>

DWORD ErrorFromSystemErrno(int nErrno) {
    return nErrno == EDQUOT ? ERROR_DISK_FULL : ERROR_READ_FAULT;
}

CString ErrnoText(int nErrno) {
    char szBuffer[256] = {};
    // The GNU strerror_r may return a static string instead of filling the buffer.
    return strerror_r(nErrno, szBuffer, sizeof szBuffer);
}
