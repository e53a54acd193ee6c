/*
 * Gives tests a Btrfs filesystem on a loop-mounted image file inside a temporary folder. The
 * constructor makes the image, formats it with mkfs.btrfs and mounts it, in that order. If any
 * step is impossible, such as running without root, it stores the reason in m_strSkip instead of
 * failing. FileExtents reads a file's extent map through the FIEMAP ioctl in batches and merges
 * adjacent extents. AllExtentsShared uses that map to tell whether every extent of a file is
 * flagged shared.
 */
#include "tests/support/BtrfsImage.h"

#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

namespace {

// Extents asked of FIEMAP at a time.
constexpr unsigned FIEMAP_BATCH = 256;

// Runs a program with its output and errors written to strLogPath (made anew); its exit
// status, or -1 when it could not be started or did not end by itself.
int RunLogged(const std::vector<std::string>& args, const std::string& strLogPath) {
    std::vector<char*> argv;
    for (const std::string& strArg : args)
        argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    // The file actions run in order: stdin from /dev/null, then stdout to the log, then stderr
    // duplicated from that stdout, so both streams land in one log.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, strLogPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t nPid = -1;
    // posix_spawnp looks up argv[0] on PATH, so "mount" needs no full path. It returns an error
    // number instead of setting errno.
    const int nSpawned = posix_spawnp(&nPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nSpawned != 0) {
        // Appending keeps anything already logged, and callers that read the log for their skip
        // message also get this reason.
        std::ofstream(strLogPath, std::ios::app)
            << "cannot run " << args.front() << ": " << std::strerror(nSpawned) << "\n";
        return -1;
    }
    int nStatus = 0;
    // Waits again when a signal interrupts the wait. A child killed by a signal counts as -1
    // below.
    while (waitpid(nPid, &nStatus, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

std::string FindMkfsBtrfs() {
    for (const char* pszPath : {"/sbin/mkfs.btrfs", "/usr/sbin/mkfs.btrfs", "/usr/bin/mkfs.btrfs"})
        if (access(pszPath, X_OK) == 0)
            return pszPath;
    return {};
}

} // namespace

CBtrfsImage::CBtrfsImage(std::int64_t nBytes) {
    if (geteuid() != 0) {
        m_strSkip = "mounting a loop device needs root";
        return;
    }
    const std::string strMkfs = FindMkfsBtrfs();
    if (strMkfs.empty()) {
        m_strSkip = "mkfs.btrfs is not installed (btrfs-progs)";
        return;
    }
    m_strImage = m_dir / "btrfs.img";
    m_strMount = m_dir.MakeDir("mnt");
    const std::string strLog = m_dir / "made.log";
    {
        CFileDescriptor image(
            open(m_strImage.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!image || ftruncate(image.Get(), static_cast<off_t>(nBytes)) != 0) {
            m_strSkip = std::string("cannot make the image file: ") + std::strerror(errno);
            return;
        }
    }
    if (RunLogged({strMkfs, "-q", m_strImage}, strLog) != 0) {
        m_strSkip = "mkfs.btrfs " + m_strImage + " failed: " + ReadFileBytes(strLog);
        return;
    }
    if (RunLogged({"mount", "-o", "loop", m_strImage, m_strMount}, strLog) != 0) {
        m_strSkip = "no Btrfs loop mount here (mount -o loop failed): " + ReadFileBytes(strLog);
        return;
    }
    // Set only after the mount succeeds, so the destructor unmounts only what was mounted.
    m_bMounted = true;
}

CBtrfsImage::~CBtrfsImage() {
    // The loop device mount set up is released with the last use of the mount.
    if (m_bMounted)
        umount2(m_strMount.c_str(), MNT_DETACH);
}

std::vector<CFileExtent> FileExtents(const std::string& strPath) {
    std::vector<CFileExtent> extents;
    const CFileDescriptor file(open(strPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return extents;
    // One header followed by room for FIEMAP_BATCH extent records. It is zeroed before each call
    // so no records from the previous batch are read again.
    std::vector<char> buffer(sizeof(fiemap) + FIEMAP_BATCH * sizeof(fiemap_extent));
    std::uint64_t nStart = 0;
    bool bLast = false;
    while (!bLast) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        auto* pMap = reinterpret_cast<fiemap*>(buffer.data());
        pMap->fm_start = nStart;
        // Asks for everything from nStart to the end of the file.
        pMap->fm_length = FIEMAP_MAX_OFFSET - nStart;
        // The sync flag flushes dirty data first, so extents still waiting for allocation get
        // their physical places.
        pMap->fm_flags = FIEMAP_FLAG_SYNC;
        pMap->fm_extent_count = FIEMAP_BATCH;
        // Any failing call discards the extents gathered so far.
        if (ioctl(file.Get(), FS_IOC_FIEMAP, pMap) != 0)
            return {};
        if (pMap->fm_mapped_extents == 0)
            break;
        for (unsigned i = 0; i < pMap->fm_mapped_extents; ++i) {
            const fiemap_extent& found = pMap->fm_extents[i];
            const CFileExtent extent{found.fe_logical, found.fe_physical, found.fe_length,
                                     (found.fe_flags & FIEMAP_EXTENT_SHARED) != 0};
            CFileExtent* pPrevious = extents.empty() ? nullptr : &extents.back();
            // Merges runs that continue each other both logically and physically with the same
            // sharing: logical 0, physical 4096, length 4096 followed by logical 4096, physical
            // 8192 becomes one extent of length 8192.
            if (pPrevious && pPrevious->bShared == extent.bShared &&
                pPrevious->nLogical + pPrevious->nLength == extent.nLogical &&
                pPrevious->nPhysical + pPrevious->nLength == extent.nPhysical)
                pPrevious->nLength += extent.nLength;
            else
                extents.push_back(extent);
            if (found.fe_flags & FIEMAP_EXTENT_LAST)
                bLast = true;
            // The next batch starts just after the last extent of this one.
            nStart = found.fe_logical + found.fe_length;
        }
    }
    return extents;
}

bool AllExtentsShared(const std::string& strPath) {
    const std::vector<CFileExtent> extents = FileExtents(strPath);
    // A file with no extents, or one that could not be mapped, is not counted as shared.
    if (extents.empty())
        return false;
    for (const CFileExtent& extent : extents)
        if (!extent.bShared)
            return false;
    return true;
}
