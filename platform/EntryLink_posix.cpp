/*
 * Carries out the name operations with the *at system calls, each returning 0 or the errno read
 * right after the failing call. RenameNoReplaceAt tries, in order, renameat2 with
 * RENAME_NOREPLACE, then a second name plus unlink, then, only when allowed, a checked plain
 * rename. MakeFolderPath works by path, not by folder descriptor.
 */
#include "platform/EntryLink.h"
#include "platform/FileDescriptor.h"
#include "platform/PathSeparator.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process umask narrows this: with umask 022 a new folder gets 0755.
constexpr mode_t NEW_FOLDER_MODE = 0777;

} // namespace

int LinkEntryAt(int nFolder, const CString& strName, int nNewFolder, const CString& strNewName) {
    return linkat(nFolder, strName.c_str(), nNewFolder, strNewName.c_str(), 0) == 0 ? 0 : errno;
}

int RenameOverAt(int nFolder, const CString& strFrom, const CString& strTo) {
    return renameat(nFolder, strFrom.c_str(), nFolder, strTo.c_str()) == 0 ? 0 : errno;
}

bool RenameFlagUnsupported(int nError) {
    return nError == EINVAL || nError == ENOSYS || nError == EOPNOTSUPP;
}

int RenameNoReplaceAt(int nFolder, const CString& strFrom, const CString& strTo,
                      bool bPlainWhereNoLinks) {
    if (renameat2(nFolder, strFrom.c_str(), nFolder, strTo.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only a refused flag (EINVAL, ENOSYS, EOPNOTSUPP) leads to a fallback; any other error,
    // EEXIST included, is returned as is.
    if (!RenameFlagUnsupported(errno))
        return errno;
    // linkat fails with EEXIST on a taken name, which keeps the no-replace rule without the flag;
    // until the unlink, the file stands under both names.
    if (linkat(nFolder, strFrom.c_str(), nFolder, strTo.c_str(), 0) == 0) {
        if (unlinkat(nFolder, strFrom.c_str(), 0) == 0)
            return 0;
        // The file must stand under one name only: the new one goes again.
        const int nError = errno;
        unlinkat(nFolder, strTo.c_str(), 0);
        return nError;
    }
    // EEXIST means the name is taken; any other error means second names failed too, and a plain
    // rename follows only when the caller allowed it.
    if (errno == EEXIST || !bPlainWhereNoLinks)
        return errno;
    struct stat st {};
    // Asked without following a link, so a dangling link at strTo still counts as taken.
    if (fstatat(nFolder, strTo.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return renameat(nFolder, strFrom.c_str(), nFolder, strTo.c_str()) == 0 ? 0 : errno;
}

int ExchangeEntriesAt(int nFolder, const CString& strFirst, const CString& strSecond) {
    return renameat2(nFolder, strFirst.c_str(), nFolder, strSecond.c_str(), RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

int UnlinkEntryAt(int nFolder, const CString& strName) {
    return unlinkat(nFolder, strName.c_str(), 0) == 0 ? 0 : errno;
}

int MakeFolderPath(const CString& strFolder) {
    if (strFolder.empty())
        return EINVAL;
    struct stat st {};
    // stat follows links, so a link to a folder counts as an existing folder.
    if (stat(strFolder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    CString strParent;
    CString strName;
    SplitPath(strFolder, strParent, strName);
    // A parent equal to the path itself (a root) ends the recursion; for a/b/c with none existing,
    // a is made first, then a/b, then a/b/c.
    if (!strParent.empty() && strParent != strFolder)
        if (const int nError = MakeFolderPath(strParent))
            return nError;
    // EEXIST is accepted: the folder may have been made by someone else since the stat above.
    if (mkdir(strFolder.c_str(), NEW_FOLDER_MODE) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

int WriteNewFile(const CString& strPath, const CString& strText) {
    CFileDescriptor file(
        open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file)
        return errno;
    // write may take fewer bytes than asked; the loop resumes after what it took, and EINTR
    // retries the same write.
    for (std::size_t nDone = 0; nDone < strText.size();) {
        const ssize_t nWritten = write(file.Get(), strText.data() + nDone, strText.size() - nDone);
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        nDone += static_cast<std::size_t>(nWritten);
    }
    return file.CloseChecked();
}
