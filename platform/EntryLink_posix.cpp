#include "platform/EntryLink.h"
#include "platform/PathSeparator.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t NEW_FOLDER_MODE = 0777;

} // namespace

int LinkEntryAt(int nFolder, const CString& strName, int nNewFolder, const CString& strNewName) {
    return linkat(nFolder, strName.c_str(), nNewFolder, strNewName.c_str(), 0) == 0 ? 0 : errno;
}

int RenameOverAt(int nFolder, const CString& strFrom, const CString& strTo) {
    return renameat(nFolder, strFrom.c_str(), nFolder, strTo.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplaceAt(int nFolder, const CString& strFrom, const CString& strTo) {
    if (renameat2(nFolder, strFrom.c_str(), nFolder, strTo.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    struct stat st {};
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
    if (stat(strFolder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    CString strParent;
    CString strName;
    SplitPath(strFolder, strParent, strName);
    if (!strParent.empty() && strParent != strFolder)
        if (const int nError = MakeFolderPath(strParent))
            return nError;
    if (mkdir(strFolder.c_str(), NEW_FOLDER_MODE) != 0 && errno != EEXIST)
        return errno;
    return 0;
}
