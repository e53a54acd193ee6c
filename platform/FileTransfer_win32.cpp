#include "platform/FileTransfer.h"
#include "platform/PathSeparator.h"
#include "platform/WideText_win32.h"
#include "platform/Win32Files_win32.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <windows.h>

// Copies go through a hidden temporary name in the target folder (CopyFileEx, failing when
// that name is taken), and get their name by MoveFileEx without MOVEFILE_REPLACE_EXISTING,
// which never replaces: a copy cut short leaves no partial file under the target's name.
// CopyFileEx keeps the attributes and the times. A move within a volume is one MoveFileEx;
// across volumes the file is copied as above and its source removed afterwards.

namespace {

constexpr int TEMP_NAME_TRIES = 16;

std::atomic<FnCopyProgress> g_pfnCopyProgress{nullptr};

int LastErrno() {
    return ErrnoFromWin32(GetLastError());
}

DWORD CALLBACK OnCopyProgress(LARGE_INTEGER /*nTotal*/, LARGE_INTEGER nCopied,
                              LARGE_INTEGER /*nStreamTotal*/, LARGE_INTEGER /*nStreamCopied*/,
                              DWORD /*nStream*/, DWORD /*nReason*/, HANDLE /*hSource*/,
                              HANDLE /*hTarget*/, LPVOID /*pData*/) {
    if (const FnCopyProgress pfnHook = g_pfnCopyProgress.load())
        pfnHook(nCopied.QuadPart);
    return PROGRESS_CONTINUE;
}

// A hidden name beside strTarget that no one else makes, spelled as on every system
// (".twinsift-copy-PROCESS-RANDOM.tmp").
std::wstring TemporaryNameBeside(const std::wstring& strTarget) {
    static thread_local std::mt19937 s_random{std::random_device{}()};
    const std::size_t nSlash = strTarget.find_last_of(L'\\');
    const std::wstring strFolder =
        nSlash == std::wstring::npos ? std::wstring() : strTarget.substr(0, nSlash + 1);
    std::wstring strName;
    if (!WideFromUtf8(CStringFormat(".twinsift-copy-%lu-%08x.tmp", GetCurrentProcessId(),
                                    static_cast<unsigned>(s_random())),
                      strName))
        return {};
    return strFolder + strName;
}

// Copies strSource to the new file strTarget through a temporary name.
int CopyWide(const std::wstring& strSource, const std::wstring& strTarget) {
    if (GetFileAttributesW(strTarget.c_str()) != INVALID_FILE_ATTRIBUTES)
        return EEXIST;
    for (int nTry = 0; nTry < TEMP_NAME_TRIES; ++nTry) {
        const std::wstring strTemp = TemporaryNameBeside(strTarget);
        if (!CopyFileExW(strSource.c_str(), strTemp.c_str(), OnCopyProgress, nullptr, nullptr,
                         COPY_FILE_FAIL_IF_EXISTS)) {
            const DWORD nError = GetLastError();
            if (nError == ERROR_FILE_EXISTS || nError == ERROR_ALREADY_EXISTS)
                continue;
            DeleteFileW(strTemp.c_str());
            return ErrnoFromWin32(nError);
        }
        if (MoveFileExW(strTemp.c_str(), strTarget.c_str(), MOVEFILE_WRITE_THROUGH))
            return 0;
        const int nError = LastErrno();
        DeleteFileW(strTemp.c_str());
        return nError;
    }
    return EEXIST;
}

int MoveWide(const std::wstring& strSource, const std::wstring& strTarget) {
    if (MoveFileExW(strSource.c_str(), strTarget.c_str(), 0))
        return 0;
    if (GetLastError() != ERROR_NOT_SAME_DEVICE)
        return LastErrno();
    if (const int nError = CopyWide(strSource, strTarget))
        return nError;
    if (DeleteFileW(strSource.c_str()))
        return 0;
    // The source stays: the copy goes again, so the file stands in one place.
    const int nError = LastErrno();
    DeleteFileW(strTarget.c_str());
    return nError;
}

} // namespace

void SetCopyProgressHook(FnCopyProgress pfnHook) {
    g_pfnCopyProgress.store(pfnHook);
}

// Every copy goes through a temporary name here.
void SetCopyByTemporaryName(bool /*bTemporaryName*/) {}

int DeleteFileAt(const CString& strPath) {
    std::wstring strWide;
    if (!LongWidePath(strPath, strWide))
        return errno;
    return DeleteFileW(strWide.c_str()) ? 0 : LastErrno();
}

int CopyFileNoReplace(const CString& strSource, const CString& strTarget) {
    std::wstring strWideSource;
    std::wstring strWideTarget;
    if (!LongWidePath(strSource, strWideSource) || !LongWidePath(strTarget, strWideTarget))
        return errno;
    return CopyWide(strWideSource, strWideTarget);
}

int MoveFileNoReplace(const CString& strSource, const CString& strTarget) {
    std::wstring strWideSource;
    std::wstring strWideTarget;
    if (!LongWidePath(strSource, strWideSource) || !LongWidePath(strTarget, strWideTarget))
        return errno;
    return MoveWide(strWideSource, strWideTarget);
}

int CopyOpenFileInto(int nSource, int nTargetFolder, const CString& strName) {
    std::wstring strWideSource;
    std::wstring strWideTarget;
    if (const int nError = WidePathAt(nSource, ".", strWideSource))
        return nError;
    if (const int nError = WidePathAt(nTargetFolder, strName, strWideTarget))
        return nError;
    return CopyWide(strWideSource, strWideTarget);
}

int MoveEntryNoReplace(int nSourceFolder, const CString& strSourceName, int nTargetFolder,
                       const CString& strTargetName) {
    std::wstring strWideSource;
    std::wstring strWideTarget;
    if (const int nError = WidePathAt(nSourceFolder, strSourceName, strWideSource))
        return nError;
    if (const int nError = WidePathAt(nTargetFolder, strTargetName, strWideTarget))
        return nError;
    return MoveWide(strWideSource, strWideTarget);
}
