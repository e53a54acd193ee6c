#include "platform/FileDescriptor.h"

#include <cerrno>
#include <io.h>

// A descriptor here is a C run-time descriptor over a Win32 handle: closing it closes both.

void CFileDescriptor::Reset(int fd) noexcept {
    const int nOld = std::exchange(m_fd, fd);
    if (nOld >= 0)
        _close(nOld);
}

int CFileDescriptor::CloseChecked() noexcept {
    const int nOld = std::exchange(m_fd, -1);
    if (nOld < 0)
        return 0;
    return _close(nOld) == 0 ? 0 : errno;
}
