/*
 * Mounts a small tmpfs on a fresh folder for tests and removes it again. The constructor stops at
 * the first step that fails and stores the reason; the destructor undoes only the steps that
 * succeeded.
 */
#include "tests/support/TmpfsMount.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

CTmpfsMount::CTmpfsMount() {
    const char* pszBase = std::getenv("TMPDIR");
    std::string strTemplate =
        std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/twinsift-mnt-XXXXXX";
    std::vector<char> buffer(strTemplate.begin(), strTemplate.end());
    buffer.push_back('\0');
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, null-terminated
    // buffer.
    if (!mkdtemp(buffer.data())) {
        m_strSkipReason = "cannot make a mount point";
        return;
    }
    m_strPath = buffer.data();
    if (mount("twinsift-test", m_strPath.c_str(), "tmpfs", 0, "size=64m,mode=0755") != 0) {
        m_strSkipReason = std::string("mounting a tmpfs was refused (") + std::strerror(errno) +
                          "); this test needs root";
        return;
    }
    m_bMounted = true;
}

CTmpfsMount::~CTmpfsMount() {
    if (m_strPath.empty())
        return;
    if (m_bMounted)
        umount2(m_strPath.c_str(), MNT_DETACH);
    RemoveTree(m_strPath);
}
