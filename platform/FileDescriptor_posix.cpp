/*
 * Closes descriptors for CFileDescriptor on POSIX; each method swaps the held number out before
 * closing, so a failed close never leaves it held.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

static_assert(CURRENT_FOLDER_FD == AT_FDCWD, "CURRENT_FOLDER_FD is passed on to the system as is");

void CFileDescriptor::Reset(int fd) noexcept {
    const int nOld = std::exchange(m_fd, fd);
    if (nOld >= 0)
        close(nOld);
}

int CFileDescriptor::CloseChecked() noexcept {
    const int nOld = std::exchange(m_fd, -1);
    if (nOld < 0)
        return 0;
    return close(nOld) == 0 ? 0 : errno;
}
