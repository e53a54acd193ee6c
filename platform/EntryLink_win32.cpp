/*
 * Carries out the same name operations on Windows by turning each name relative to an open folder
 * into a full wide path (WidePathAt, LongWidePath) and calling the path-based Win32 functions,
 * translating the last error into errno through LastErrno. Renames go through MoveAt, with
 * MOVEFILE_REPLACE_EXISTING for RenameOverAt and no flag for RenameNoReplaceAt. Swapping two names
 * in one step is never offered.
 */
#include "platform/EntryLink.h"
#include "platform/PathSeparator.h"
#include "platform/WideText_win32.h"
#include "platform/Win32Files_win32.h"

#include <cerrno>
#include <windows.h>

// Names relative to an open folder are reached through the folder's own path as the system
// gives it for the handle (GetFinalPathNameByHandle), so a folder renamed since it was opened
// is still the one acted in. MoveFileEx without MOVEFILE_REPLACE_EXISTING never replaces.

namespace {

// Must run right after the failing Win32 call, before another call can change the last error.
int LastErrno() {
    return ErrnoFromWin32(GetLastError());
}

// Both names are resolved against the same folder before the move; when either path cannot be
// built, its errno is returned and nothing moves.
int MoveAt(int nFolder, const CString& strFrom, const CString& strTo, DWORD nFlags) {
    std::wstring strWideFrom;
    std::wstring strWideTo;
    if (const int nError = WidePathAt(nFolder, strFrom, strWideFrom))
        return nError;
    if (const int nError = WidePathAt(nFolder, strTo, strWideTo))
        return nError;
    return MoveFileExW(strWideFrom.c_str(), strWideTo.c_str(), nFlags) ? 0 : LastErrno();
}

} // namespace

int LinkEntryAt(int nFolder, const CString& strName, int nNewFolder, const CString& strNewName) {
    std::wstring strExisting;
    std::wstring strNew;
    if (const int nError = WidePathAt(nFolder, strName, strExisting))
        return nError;
    if (const int nError = WidePathAt(nNewFolder, strNewName, strNew))
        return nError;
    // CreateHardLinkW takes the new name first and the existing file second, the reverse order of
    // linkat.
    return CreateHardLinkW(strNew.c_str(), strExisting.c_str(), nullptr) ? 0 : LastErrno();
}

int RenameOverAt(int nFolder, const CString& strFrom, const CString& strTo) {
    return MoveAt(nFolder, strFrom, strTo, MOVEFILE_REPLACE_EXISTING);
}

bool RenameFlagUnsupported(int nError) {
    return nError == EINVAL || nError == ENOSYS || nError == EOPNOTSUPP;
}

int RenameNoReplaceAt(int nFolder, const CString& strFrom, const CString& strTo, ERenameTo /*to*/) {
    return MoveAt(nFolder, strFrom, strTo, 0);
}

// Windows cannot swap two names in one step.
int ExchangeEntriesAt(int /*nFolder*/, const CString& /*strFirst*/, const CString& /*strSecond*/) {
    return EOPNOTSUPP;
}

int UnlinkEntryAt(int nFolder, const CString& strName) {
    std::wstring strPath;
    if (const int nError = WidePathAt(nFolder, strName, strPath))
        return nError;
    // A real folder is refused with EISDIR, as unlinkat without flags refuses one; a folder that
    // is a reparse point, or a name whose attributes cannot be read, is left to DeleteFileW.
    const DWORD nAttributes = GetFileAttributesW(strPath.c_str());
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(nAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return EISDIR;
    return DeleteFileW(strPath.c_str()) ? 0 : LastErrno();
}

int WriteNewFile(const CString& strPath, const CString& strText) {
    std::wstring strWide;
    if (!LongWidePath(strPath, strWide))
        return errno;
    // CREATE_NEW fails when the name is taken, so nothing is replaced; share mode 0 lets no other
    // handle open the file while it is written.
    HANDLE hFile = CreateFileW(strWide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return LastErrno();
    const CFileDescriptor file(DescriptorOfHandle(hFile));
    if (!file)
        return EMFILE;
    for (std::size_t nDone = 0; nDone < strText.size();) {
        DWORD nWritten = 0;
        // Each write asks for at most 1 GiB so the count fits a DWORD; 3 GiB of text takes three
        // writes, each resuming after the bytes WriteFile reported.
        const auto nWant =
            static_cast<DWORD>(std::min<std::size_t>(strText.size() - nDone, 1u << 30));
        if (!WriteFile(hFile, strText.data() + nDone, nWant, &nWritten, nullptr))
            return LastErrno();
        nDone += nWritten;
    }
    // The result is that of the flush, made after every byte was written.
    return FlushFileBuffers(hFile) ? 0 : LastErrno();
}

int MakeFolderPath(const CString& strFolder) {
    if (strFolder.empty())
        return EINVAL;
    std::wstring strWide;
    if (!LongWidePath(strFolder, strWide))
        return errno;
    const DWORD nAttributes = GetFileAttributesW(strWide.c_str());
    // An existing entry ends the recursion: a folder is success, anything else ENOTDIR.
    if (nAttributes != INVALID_FILE_ATTRIBUTES)
        return (nAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
    const int nMissing = LastErrno();
    // Both ENOENT and ENOTDIR lead on to making the parents first; any other error stops here.
    if (nMissing != ENOENT && nMissing != ENOTDIR)
        return nMissing;
    CString strParent;
    CString strName;
    SplitPath(strFolder, strParent, strName);
    if (!strParent.empty() && strParent != strFolder)
        if (const int nError = MakeFolderPath(strParent))
            return nError;
    // ERROR_ALREADY_EXISTS is accepted: the folder may have been made by someone else since the
    // check above.
    if (!CreateDirectoryW(strWide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return LastErrno();
    return 0;
}
