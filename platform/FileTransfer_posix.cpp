#include "platform/EntryLink.h"
#include "platform/FileDescriptor.h"
#include "platform/FileTransfer.h"
#include "platform/PathSeparator.h"
#include "platform/ResolvedPath.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest piece handed to the kernel at once; between pieces the progress hook runs.
constexpr std::int64_t COPY_PIECE_BYTES = 8 << 20;
constexpr int TEMP_NAME_TRIES = 16;

std::atomic<FnCopyProgress> g_pfnCopyProgress{nullptr};
std::atomic<bool> g_bCopyByTemporaryName{false};

void ReportProgress(std::int64_t nCopied) {
    if (const FnCopyProgress pfnHook = g_pfnCopyProgress.load())
        pfnHook(nCopied);
}

bool CannotCopyInKernel(int nError) {
    return nError == EXDEV || nError == EINVAL || nError == ENOSYS || nError == EOPNOTSUPP ||
           nError == ETXTBSY;
}

// Copies [nOffset, nEnd) through user space, at the same offsets.
int CopyRangeByHand(int nSource, int nTarget, std::int64_t nOffset, std::int64_t nEnd,
                    std::int64_t& nCopied) {
    alignas(4096) static thread_local std::array<char, 1 << 16> buffer;
    while (nOffset < nEnd) {
        const auto nWant =
            static_cast<std::size_t>(std::min<std::int64_t>(nEnd - nOffset, buffer.size()));
        const ssize_t nRead = pread(nSource, buffer.data(), nWant, nOffset);
        if (nRead < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // The source shrank while it was copied: the copy would not be the file.
        if (nRead == 0)
            return EIO;
        for (ssize_t nDone = 0; nDone < nRead;) {
            const ssize_t nWritten =
                pwrite(nTarget, buffer.data() + nDone, static_cast<std::size_t>(nRead - nDone),
                       nOffset + nDone);
            if (nWritten < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            nDone += nWritten;
        }
        nOffset += nRead;
        nCopied += nRead;
        ReportProgress(nCopied);
    }
    return 0;
}

// Copies [nOffset, nEnd); the kernel copies without a trip through user space where it can.
int CopyRange(int nSource, int nTarget, std::int64_t nOffset, std::int64_t nEnd,
              std::int64_t& nCopied, bool& bInKernel) {
    while (bInKernel && nOffset < nEnd) {
        loff_t nIn = nOffset;
        loff_t nOut = nOffset;
        const auto nWant =
            static_cast<std::size_t>(std::min<std::int64_t>(nEnd - nOffset, COPY_PIECE_BYTES));
        const ssize_t nDone = copy_file_range(nSource, &nIn, nTarget, &nOut, nWant, 0);
        if (nDone < 0) {
            if (errno == EINTR)
                continue;
            if (!CannotCopyInKernel(errno))
                return errno;
            bInKernel = false;
            break;
        }
        if (nDone == 0)
            return EIO;
        nOffset += nDone;
        nCopied += nDone;
        ReportProgress(nCopied);
    }
    return CopyRangeByHand(nSource, nTarget, nOffset, nEnd, nCopied);
}

// Copies the data of the source and leaves its holes as holes: only the ranges that hold data
// are copied, and the target gets the source's length at the end.
int CopyContents(int nSource, int nTarget, std::int64_t nSize) {
    std::int64_t nCopied = 0;
    bool bInKernel = true;
    std::int64_t nOffset = 0;
    while (nOffset < nSize) {
        off_t nData = lseek(nSource, nOffset, SEEK_DATA);
        off_t nHole = nSize;
        if (nData < 0) {
            if (errno == ENXIO)
                break; // only a hole is left
            // No hole information: everything is data.
            nData = nOffset;
        } else {
            nHole = lseek(nSource, nData, SEEK_HOLE);
            if (nHole < 0)
                nHole = nSize;
        }
        const std::int64_t nEnd = std::min<std::int64_t>(nHole, nSize);
        if (nData >= nEnd)
            break;
        if (const int nError = CopyRange(nSource, nTarget, nData, nEnd, nCopied, bInKernel))
            return nError;
        nOffset = nEnd;
    }
    return ftruncate(nTarget, nSize) == 0 ? 0 : errno;
}

// Whether a failure to set an attribute only means the target's file system cannot keep it
// (a FAT stick has no owners and few modes): the copy is still the file, as a plain copy is.
bool AttributeNotKept(int nError) {
    return nError == EPERM || nError == EOPNOTSUPP || nError == EINVAL || nError == EACCES;
}

// Gives the copy the source's owner (where the process may), permission bits and times.
int CopyAttributes(int nTarget, const struct stat& st) {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (fchown(nTarget, st.st_uid, st.st_gid) != 0) {
        // Not allowed to give the file away: keep at least the group where one may.
        if (fchown(nTarget, static_cast<uid_t>(-1), st.st_gid) != 0 && !AttributeNotKept(errno))
            return errno;
    }
    if (fchmod(nTarget, st.st_mode & 07777) != 0 && !AttributeNotKept(errno))
        return errno;
    const std::array<timespec, 2> times = {st.st_atim, st.st_mtim};
    if (futimens(nTarget, times.data()) != 0 && !AttributeNotKept(errno))
        return errno;
    return 0;
}

// A new file without a name in the folder, or, where the file system cannot make one, a new
// hidden file under a temporary name (returned in strTempName, to be removed on failure).
int CreateUnnamedFile(int nFolder, CFileDescriptor& fd, CString& strTempName) {
    strTempName.clear();
    if (!g_bCopyByTemporaryName) {
        fd.Reset(openat(nFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd)
            return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return errno;
    }
    std::random_device device;
    for (int nTry = 0; nTry < TEMP_NAME_TRIES; ++nTry) {
        const CString strName =
            CStringFormat(".twinsift-copy-%d-%08x.tmp", static_cast<int>(getpid()), device());
        fd.Reset(openat(nFolder, strName.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd) {
            strTempName = strName;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Gives the complete file its name; never replaces an existing entry.
int LinkIntoPlace(int nFile, const CString& strTempName, int nFolder, const CString& strName) {
    if (!strTempName.empty())
        return linkat(nFolder, strTempName.c_str(), nFolder, strName.c_str(), 0) == 0 ? 0 : errno;
    if (linkat(nFile, "", nFolder, strName.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL)
        return errno;
    // Linking a descriptor by itself needs a privilege; its /proc name needs none.
    const CString strProcName = CStringFormat("/proc/self/fd/%d", nFile);
    return linkat(AT_FDCWD, strProcName.c_str(), nFolder, strName.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

int OpenSourceFile(int nFolder, const char* pszName, CFileDescriptor& fd) {
    // O_NONBLOCK: a FIFO standing in the source's place must not block the open; it is refused
    // below like anything else that is not a regular file.
    fd.Reset(openat(nFolder, pszName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return errno;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return 0;
}

} // namespace

void SetCopyProgressHook(FnCopyProgress pfnHook) {
    g_pfnCopyProgress.store(pfnHook);
}

void SetCopyByTemporaryName(bool bTemporaryName) {
    g_bCopyByTemporaryName.store(bTemporaryName);
}

int CopyOpenFileInto(int nSource, int nTargetFolder, const CString& strName) {
    struct stat st {};
    if (fstat(nSource, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // A name that is taken fails at once, before any data is copied (and again, race-free,
    // when the copy is linked into place).
    struct stat existing {};
    if (fstatat(nTargetFolder, strName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    CFileDescriptor target;
    CString strTempName;
    if (const int nError = CreateUnnamedFile(nTargetFolder, target, strTempName))
        return nError;
    int nError = CopyContents(nSource, target.Get(), st.st_size);
    if (nError == 0)
        nError = CopyAttributes(target.Get(), st);
    // On disk before it has a name, so that not even a crash of the system leaves a name on
    // a file that is not whole.
    if (nError == 0 && fsync(target.Get()) != 0)
        nError = errno;
    if (nError == 0)
        nError = LinkIntoPlace(target.Get(), strTempName, nTargetFolder, strName);
    if (const int nCloseError = target.CloseChecked(); nError == 0 && nCloseError != 0) {
        nError = nCloseError;
        unlinkat(nTargetFolder, strName.c_str(), 0);
    }
    if (!strTempName.empty())
        unlinkat(nTargetFolder, strTempName.c_str(), 0);
    return nError;
}

int MoveEntryNoReplace(int nSourceFolder, const CString& strSourceName, int nTargetFolder,
                       const CString& strTargetName) {
    const char* pszSource = strSourceName.c_str();
    const char* pszTarget = strTargetName.c_str();
    if (renameat2(nSourceFolder, pszSource, nTargetFolder, pszTarget, RENAME_NOREPLACE) == 0)
        return 0;
    int nError = errno;
    if (RenameFlagUnsupported(nError)) {
        // The file system cannot rename without replacing: a second name, then drop the first.
        if (linkat(nSourceFolder, pszSource, nTargetFolder, pszTarget, 0) == 0) {
            if (unlinkat(nSourceFolder, pszSource, 0) == 0)
                return 0;
            // The file must stand in one place only: drop the new name again.
            nError = errno;
            unlinkat(nTargetFolder, pszTarget, 0);
            return nError;
        }
        nError = errno;
        if (nError != EPERM && nError != EOPNOTSUPP && nError != EMLINK)
            return nError;
    } else if (nError != EXDEV) {
        return nError;
    }
    // Another file system: copy, then remove the source name, but only while it still names
    // the file that was copied.
    CFileDescriptor source;
    if (const int nOpenError = OpenSourceFile(nSourceFolder, pszSource, source))
        return nOpenError;
    if (const int nCopyError = CopyOpenFileInto(source.Get(), nTargetFolder, strTargetName))
        return nCopyError;
    struct stat copied {};
    struct stat named {};
    fstat(source.Get(), &copied);
    if (fstatat(nSourceFolder, pszSource, &named, AT_SYMLINK_NOFOLLOW) != 0)
        nError = errno;
    else if (named.st_dev != copied.st_dev || named.st_ino != copied.st_ino)
        nError = ESTALE;
    else if (unlinkat(nSourceFolder, pszSource, 0) != 0)
        nError = errno;
    else
        return 0;
    unlinkat(nTargetFolder, pszTarget, 0);
    return nError;
}

int DeleteFileAt(const CString& strPath) {
    return unlink(strPath.c_str()) == 0 ? 0 : errno;
}

int CopyFileNoReplace(const CString& strSource, const CString& strTarget) {
    CFileDescriptor source;
    if (const int nError = OpenSourceFile(AT_FDCWD, strSource.c_str(), source))
        return nError;
    CString strFolder;
    CString strName;
    SplitPath(strTarget, strFolder, strName);
    CFileDescriptor folder;
    if (const int nError = OpenFolder(strFolder, folder))
        return nError;
    return CopyOpenFileInto(source.Get(), folder.Get(), strName);
}

int MoveFileNoReplace(const CString& strSource, const CString& strTarget) {
    CString strSourceFolder;
    CString strSourceName;
    CString strTargetFolder;
    CString strTargetName;
    SplitPath(strSource, strSourceFolder, strSourceName);
    SplitPath(strTarget, strTargetFolder, strTargetName);
    CFileDescriptor sourceFolder;
    CFileDescriptor targetFolder;
    if (const int nError = OpenFolder(strSourceFolder, sourceFolder))
        return nError;
    if (const int nError = OpenFolder(strTargetFolder, targetFolder))
        return nError;
    return MoveEntryNoReplace(sourceFolder.Get(), strSourceName, targetFolder.Get(), strTargetName);
}
