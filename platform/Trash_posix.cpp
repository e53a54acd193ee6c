#include "platform/EntryLink.h"
#include "platform/FileDescriptor.h"
#include "platform/FileFind.h"
#include "platform/HomeFolder.h"
#include "platform/PathSeparator.h"
#include "platform/RealPath.h"
#include "platform/ResolvedPath.h"
#include "platform/Trash.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr std::size_t NAME_LIMIT = NAME_MAX;
constexpr std::string_view INFO_SUFFIX = ".trashinfo";
constexpr int MAX_NAME_NUMBER = 100000;
constexpr mode_t TRASH_FOLDER_MODE = 0700;
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Which mount a folder or file belongs to: its device, and the mount's own number where the
// kernel gives one (two mounts of one file system share the device, and a rename between them
// fails all the same).
struct CMountKey {
    dev_t nDevice = 0;
    std::uint64_t nMountId = 0;
    bool operator==(const CMountKey&) const = default;
};

int MountKeyAt(int nFolder, const char* pszName, int nFlags, CMountKey& key) {
    struct statx stx {};
    if (statx(nFolder, pszName, nFlags, STATX_MNT_ID, &stx) != 0)
        return errno;
    key.nDevice = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    key.nMountId = (stx.stx_mask & STATX_MNT_ID) != 0 ? stx.stx_mnt_id : 0;
    return 0;
}

CString ParentOf(const CString& strAbsolute) {
    const std::size_t nSlash = strAbsolute.rfind(g_chPathSeparator);
    return nSlash == 0 || nSlash == CString::npos ? CString(1, g_chPathSeparator)
                                                  : strAbsolute.substr(0, nSlash);
}

// The top folder of the mount that holds strFolder (absolute): the highest folder on its path
// that is still on that mount.
int FindTopFolder(const CString& strFolder, const CMountKey& mount, CString& strTop) {
    strTop = strFolder;
    while (strTop.size() > 1) {
        const CString strUp = ParentOf(strTop);
        CMountKey upKey;
        if (const int nError = MountKeyAt(AT_FDCWD, strUp.c_str(), 0, upKey))
            return nError;
        if (!(upKey == mount))
            break;
        strTop = strUp;
    }
    return 0;
}

// Opens the folder strName in nParent, making it first when it is missing (pbMade: whether it
// was made). A link, or anything but a folder, is refused; so is a folder of another user
// where bOwnOnly asks for our own.
int OpenOrMakeFolder(int nParent, const char* pszName, bool bOwnOnly, CFileDescriptor& fd,
                     bool* pbMade = nullptr) {
    const bool bMade = mkdirat(nParent, pszName, TRASH_FOLDER_MODE) == 0;
    if (!bMade && errno != EEXIST)
        return errno;
    if (pbMade)
        *pbMade = bMade;
    CFileDescriptor folder(openat(nParent, pszName, FOLDER_FLAGS));
    if (!folder)
        return errno == ENOTDIR ? ELOOP : errno;
    struct stat st {};
    if (fstat(folder.Get(), &st) != 0)
        return errno;
    if (bOwnOnly && st.st_uid != geteuid())
        return EACCES;
    fd = std::move(folder);
    return 0;
}

// Makes every missing folder of an absolute path (the home trash may not exist yet). The
// folders on the way are opened only to be passed through (O_PATH), so a folder the user may
// search but not list is no obstacle.
int OpenOrMakeFolderPath(const CString& strFolder, CFileDescriptor& fd) {
    constexpr int PASS_THROUGH_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
    CFileDescriptor current(open("/", PASS_THROUGH_FLAGS));
    if (!current)
        return errno;
    std::size_t nPos = 1;
    while (nPos < strFolder.size()) {
        std::size_t nEnd = strFolder.find(g_chPathSeparator, nPos);
        if (nEnd == CString::npos)
            nEnd = strFolder.size();
        const CString strPart = strFolder.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (strPart.empty() || strPart == ".")
            continue;
        if (mkdirat(current.Get(), strPart.c_str(), TRASH_FOLDER_MODE) != 0 && errno != EEXIST)
            return errno;
        // The folders above the trash are the user's own: links there are followed.
        CFileDescriptor next(openat(current.Get(), strPart.c_str(), PASS_THROUGH_FLAGS));
        if (!next)
            return errno;
        current = std::move(next);
    }
    fd = std::move(current);
    return 0;
}

// The trash folder at the top of a mount other than the home trash's; bMade tells whether
// $topdir/.Trash-$uid was made for it.
int OpenTopFolderTrash(const CString& strTop, CFileDescriptor& fd, CString& strTrashFolder,
                       bool& bMade) {
    bMade = false;
    CFileDescriptor top(open(strTop.c_str(), FOLDER_FLAGS));
    if (!top)
        return errno;
    const CString strUid = std::to_string(geteuid());
    // $topdir/.Trash, made by the administrator: used only when it is a real folder (not a
    // link) with the sticky bit, so that users cannot remove each other's trash.
    struct stat st {};
    if (fstatat(top.Get(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX) != 0) {
        CFileDescriptor shared(openat(top.Get(), ".Trash", FOLDER_FLAGS));
        CFileDescriptor mine;
        if (shared && OpenOrMakeFolder(shared.Get(), strUid.c_str(), true, mine) == 0) {
            fd = std::move(mine);
            strTrashFolder = JoinPath(JoinPath(strTop, ".Trash"), strUid);
            return 0;
        }
    }
    const CString strName = ".Trash-" + strUid;
    if (const int nError = OpenOrMakeFolder(top.Get(), strName.c_str(), true, fd, &bMade))
        return nError;
    strTrashFolder = JoinPath(strTop, strName);
    return 0;
}

// The candidate name number n: the name itself, then "stem.n.ext" (the number before the last
// extension, so the file keeps its type), shortened where needed so that the info file's name
// still fits.
CString NumberedName(const CString& strName, int nNumber) {
    CString strStem = strName;
    CString strExtension;
    const std::size_t nDot = strName.rfind('.');
    if (nDot != CString::npos && nDot > 0) {
        strStem = strName.substr(0, nDot);
        strExtension = strName.substr(nDot);
    }
    CString strNumber;
    if (nNumber > 1) {
        strNumber = ".";
        strNumber += std::to_string(nNumber);
    }
    const std::size_t nRoom = NAME_LIMIT - INFO_SUFFIX.size();
    const std::size_t nFixed = strNumber.size() + strExtension.size();
    if (strStem.size() + nFixed > nRoom) {
        if (nFixed >= nRoom) {
            strExtension.clear();
            strStem = strName;
        }
        strStem.resize(nRoom - strNumber.size() - strExtension.size());
    }
    return strStem + strNumber + strExtension;
}

CString DeletionDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char szDate[32];
    std::strftime(szDate, sizeof szDate, "%Y-%m-%dT%H:%M:%S", &local);
    return szDate;
}

int WriteAll(int fd, const CString& strText) {
    for (std::size_t nDone = 0; nDone < strText.size();) {
        const ssize_t nWritten = write(fd, strText.data() + nDone, strText.size() - nDone);
        if (nWritten < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        nDone += static_cast<std::size_t>(nWritten);
    }
    return 0;
}

// Renames the entry into files/ under a name its info file has claimed, never replacing one.
// Where the file system cannot rename without replacing (FUSE), a second name is made and the
// first removed.
int RenameIntoTrash(int nFolder, const char* pszEntry, int nFiles, const char* pszName) {
    if (renameat2(nFolder, pszEntry, nFiles, pszName, RENAME_NOREPLACE) == 0)
        return 0;
    if (!RenameFlagUnsupported(errno))
        return errno;
    if (linkat(nFolder, pszEntry, nFiles, pszName, 0) != 0)
        return errno;
    if (unlinkat(nFolder, pszEntry, 0) == 0)
        return 0;
    // The file must stand in one place only: drop the new name again.
    const int nError = errno;
    unlinkat(nFiles, pszName, 0);
    return nError;
}

// Claims a name in info/ for the file (its info file, made exclusively), then moves the entry
// to that name in files/.
int MoveIntoTrashFolders(int nFolder, const CString& strEntry, int nFiles, int nInfo,
                         const CString& strRecordedPath, CString& strTrashedName) {
    CString strFolderPart;
    CString strTrashName;
    SplitPath(strRecordedPath, strFolderPart, strTrashName);
    const CString strInfo = "[Trash Info]\nPath=" + EscapeTrashPath(strRecordedPath) +
                            "\nDeletionDate=" + DeletionDateNow() + "\n";
    for (int nNumber = 1; nNumber <= MAX_NAME_NUMBER; ++nNumber) {
        const CString strName = NumberedName(strTrashName, nNumber);
        const CString strInfoName = strName + CString(INFO_SUFFIX);
        CFileDescriptor infoFile(openat(nInfo, strInfoName.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                        0600));
        if (!infoFile) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        int nError = WriteAll(infoFile.Get(), strInfo);
        if (nError == 0)
            nError = infoFile.CloseChecked();
        if (nError == 0)
            nError = RenameIntoTrash(nFolder, strEntry.c_str(), nFiles, strName.c_str());
        if (nError == 0) {
            strTrashedName = strName;
            return 0;
        }
        // The info file is ours: it goes again, whatever happened.
        unlinkat(nInfo, strInfoName.c_str(), 0);
        // A file left in files/ without its info: that name is taken, try the next.
        if (nError != EEXIST)
            return nError;
    }
    return EEXIST;
}

// Moves the entry into files/ of the trash folder, its info file first. Folders of the trash
// made for a move that then fails go again, so a refused move leaves no trace.
int MoveIntoTrash(int nFolder, const CString& strEntry, int nTrash, const CString& strRecordedPath,
                  CString& strTrashedName) {
    CFileDescriptor files;
    CFileDescriptor info;
    bool bFilesMade = false;
    bool bInfoMade = false;
    int nError = OpenOrMakeFolder(nTrash, "files", false, files, &bFilesMade);
    if (nError == 0)
        nError = OpenOrMakeFolder(nTrash, "info", false, info, &bInfoMade);
    if (nError == 0)
        nError = MoveIntoTrashFolders(nFolder, strEntry, files.Get(), info.Get(), strRecordedPath,
                                      strTrashedName);
    if (nError != 0) {
        if (bInfoMade)
            unlinkat(nTrash, "info", AT_REMOVEDIR);
        if (bFilesMade)
            unlinkat(nTrash, "files", AT_REMOVEDIR);
    }
    return nError;
}

} // namespace

CString HomeTrashPath() {
    const char* pszData = std::getenv("XDG_DATA_HOME");
    if (pszData && pszData[0] == g_chPathSeparator)
        return JoinPath(pszData, "Trash");
    // $HOME, or the password database's home where the environment has none (a job run by
    // cron).
    const CString strHome = HomeFolder();
    if (strHome.empty())
        return {};
    return JoinPath(strHome, ".local/share/Trash");
}

int TrashEntry(const CResolvedPath& entry, const CString& strPath, const CString& strHomeTrash,
               CTrashedFile* pTrashed) {
    return TrashEntryAt(entry.ParentFd(), entry.Name(), strPath, strHomeTrash, pTrashed);
}

int TrashEntryAt(int nFolder, const CString& strEntryName, const CString& strPath,
                 const CString& strHomeTrash, CTrashedFile* pTrashed) {
    CMountKey fileMount;
    if (const int nError =
            MountKeyAt(nFolder, strEntryName.c_str(), AT_SYMLINK_NOFOLLOW, fileMount))
        return nError;
    // The path was resolved without links, so its ".." components are what they say.
    const CString strAbsolute = LexicalAbsolutePath(strPath);
    CString strTrashedName;

    // The home trash, when it is on the file's mount. A missing home trash is on the mount of
    // its nearest existing folder (a folder that does not exist yet cannot be a mount point).
    if (!strHomeTrash.empty() && strHomeTrash.front() == g_chPathSeparator) {
        CString strProbe = strHomeTrash;
        CMountKey homeMount;
        int nProbeError = 0;
        while ((nProbeError = MountKeyAt(AT_FDCWD, strProbe.c_str(), 0, homeMount)) == ENOENT &&
               strProbe.size() > 1)
            strProbe = ParentOf(strProbe);
        if (nProbeError == 0 && homeMount == fileMount) {
            CFileDescriptor home;
            if (const int nError = OpenOrMakeFolderPath(strHomeTrash, home))
                return nError;
            const int nError =
                MoveIntoTrash(nFolder, strEntryName, home.Get(), strAbsolute, strTrashedName);
            if (nError == 0) {
                if (pTrashed)
                    *pTrashed = {strHomeTrash, strTrashedName};
                return 0;
            }
            if (nError != EXDEV)
                return nError;
        }
    }

    // The trash at the top of the file's own mount; the path it records is relative to there.
    CString strTop;
    if (const int nError = FindTopFolder(ParentOf(strAbsolute), fileMount, strTop))
        return nError;
    CFileDescriptor trash;
    CString strTrashFolder;
    bool bTrashMade = false;
    if (const int nError = OpenTopFolderTrash(strTop, trash, strTrashFolder, bTrashMade))
        return nError;
    const CString strRelative =
        strTop.size() == 1 ? strAbsolute.substr(1) : strAbsolute.substr(strTop.size() + 1);
    if (const int nError =
            MoveIntoTrash(nFolder, strEntryName, trash.Get(), strRelative, strTrashedName)) {
        // A trash folder made for this file alone goes again with it.
        if (bTrashMade)
            rmdir(strTrashFolder.c_str());
        return nError;
    }
    if (pTrashed)
        *pTrashed = {strTrashFolder, strTrashedName};
    return 0;
}
