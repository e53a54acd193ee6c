#include "platform/FileMapping.h"
#include "platform/Win32Files_win32.h"

#include <cerrno>
#include <utility>

// Views are made with CreateFileMapping and MapViewOfFile, one mapping object per view: the
// object goes with its view. A view must lie within the file (Windows refuses to map past its
// end); a file cut short while mapped raises an in-page error on reading, which
// GuardedCompare turns into a failed read as SIGBUS is on POSIX systems.

DWORD GetAllocationGranularity() {
    constexpr DWORD GRANULARITY = 64 * 1024;
    const DWORD nSystem = SystemAllocationGranularity();
    return nSystem > GRANULARITY ? nSystem : GRANULARITY;
}

void CMappedView::Unmap() {
    if (m_pData)
        UnmapReadOnlyView(std::exchange(m_pData, nullptr));
    m_nLength = 0;
}

DWORD CFileMapping::Create(CFileHandle file) {
    Close();
    CFileIdentity identity;
    unsigned nMode = 0;
    int nError = QueryIdentity(file.Get(), identity, nMode, nullptr);
    if (nError == 0 && !IsRegularFileMode(nMode))
        nError = EACCES;
    if (nError != 0) {
        errno = nError;
        return ErrorFromErrno(nError);
    }
    return Create(std::move(file), identity.nSize);
}

DWORD CFileMapping::MapSystemView(int fd, std::int64_t nOffset, std::size_t nBytes,
                                  bool /*bSequential*/, void*& pData) {
    if (const int nError = MapReadOnlyView(fd, nOffset, nBytes, pData)) {
        pData = nullptr;
        errno = nError;
        return ErrorFromErrno(nError);
    }
    return ERROR_SUCCESS;
}
