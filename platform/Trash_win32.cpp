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
// the file's own volume, so there is no home trash to name. The shell takes no long-form path,
// so a file whose path is longer than it takes is refused with ENAMETOOLONG.

namespace {

constexpr std::size_t SHELL_PATH_LIMIT = MAX_PATH;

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
    return {};
}

int TrashEntry(const CResolvedPath& entry, const CString& strPath, const CString& strHomeTrash,
               CTrashedFile* pTrashed) {
    return TrashEntryAt(entry.ParentFd(), entry.Name(), strPath, strHomeTrash, pTrashed);
}

int TrashEntryAt(int nFolder, const CString& strEntryName, const CString& strPath,
                 const CString& /*strHomeTrash*/, CTrashedFile* pTrashed) {
    std::wstring strWide;
    if (const int nError = WidePathAt(nFolder, strEntryName, strWide))
        return nError;
    if (const int nError = TrashWidePath(strWide))
        return nError;
    if (pTrashed) {
        pTrashed->strTrashFolder = "Recycle Bin";
        CString strFolder;
        CString strName;
        SplitPath(strPath, strFolder, strName);
        pTrashed->strTrashedName = strName;
    }
    return 0;
}
