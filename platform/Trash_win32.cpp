#include "platform/Directory.h"
#include "platform/EntryLink.h"
#include "platform/PathSeparator.h"
#include "platform/ResolvedPath.h"
#include "platform/Trash.h"
#include "platform/WideText_win32.h"
#include "platform/Win32Files_win32.h"

#include <cerrno>
#include <windows.h>
// The shell header needs the Windows types before it.
#include <shellapi.h>

// The Recycle Bin: SHFileOperation with FOF_ALLOWUNDO moves a file there, where Explorer lists
// it and can put it back; the shell keeps the original path itself. The shell finds the bin of
// the file's own volume ("X:\$Recycle.Bin"); the home trash is the bin of the system drive. The
// shell takes no long-form path, so a file whose path is longer than it takes is refused with
// ENAMETOOLONG.

namespace {

constexpr std::size_t SHELL_PATH_LIMIT = MAX_PATH;
constexpr const char* RECYCLE_BIN_NAME = "$Recycle.Bin";

int TrashWidePath(std::wstring strPath) {
    if (strPath.starts_with(L"\\\\?\\UNC\\"))
        strPath = L"\\\\" + strPath.substr(8);
    else if (strPath.starts_with(L"\\\\?\\"))
        strPath = strPath.substr(4);
    if (strPath.size() >= SHELL_PATH_LIMIT)
        return ENAMETOOLONG;
    // The shell takes a list of names, each ended by a null, the list by a second one.
    strPath.push_back(L'\0');
    strPath.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = strPath.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    const int nResult = SHFileOperationW(&operation);
    if (nResult != 0)
        return nResult == ERROR_FILE_NOT_FOUND || nResult == 0x7C /* DE_INVALIDFILES */ ? ENOENT
                                                                                        : EIO;
    return operation.fAnyOperationsAborted ? ECANCELED : 0;
}

} // namespace

CString HomeTrashPath() {
    wchar_t szDrive[MAX_PATH] = {};
    const DWORD nLength = GetEnvironmentVariableW(L"SystemDrive", szDrive, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
        return {};
    return JoinPath(Utf8FromWide(szDrive, nLength) + g_chPathSeparator, RECYCLE_BIN_NAME);
}

int TrashEntry(const CResolvedPath& entry, const CString& strPath, const CString& strHomeTrash,
               CTrashedFile* pTrashed) {
    return TrashEntryAt(entry.ParentFd(), entry.Name(), strPath, strHomeTrash, pTrashed);
}

int TrashEntryAt(int nFolder, const CString& strEntryName, const CString& strPath,
                 const CString& /*strHomeTrash*/, CTrashedFile* pTrashed) {
    CString strFolder;
    CString strName;
    SplitPath(strPath, strFolder, strName);
    if (strName.empty())
        return EINVAL;
    // The shell records the name a file has when it is trashed, and puts it back under that
    // name: a file set aside under a private name gets its own name back first (never over
    // another file), and the private name again should the shell refuse it.
    const bool bRenamed = strEntryName != strName;
    if (bRenamed)
        if (const int nError = RenameNoReplaceAt(nFolder, strEntryName, strName))
            return nError;
    std::wstring strWide;
    int nError = WidePathAt(nFolder, strName, strWide);
    if (nError == 0)
        nError = TrashWidePath(strWide);
    if (nError != 0) {
        if (bRenamed)
            RenameNoReplaceAt(nFolder, strName, strEntryName, ERenameTo::PrivateName);
        return nError;
    }
    if (pTrashed) {
        // The bin of the file's drive, when the path names one.
        const CString strAbsolute = MakeAbsolutePath(strPath);
        pTrashed->strTrashFolder =
            strAbsolute.size() > 2 && strAbsolute[1] == ':'
                ? JoinPath(strAbsolute.substr(0, 2) + g_chPathSeparator, RECYCLE_BIN_NAME)
                : CString(RECYCLE_BIN_NAME);
        pTrashed->strTrashedName = strName;
    }
    return 0;
}
