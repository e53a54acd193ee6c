#include "platform/FileMapping.h"
#include "platform/Win32Files_win32.h"

#include <atomic>
#include <cerrno>
#include <limits>
#include <utility>

// Views are made with CreateFileMapping and MapViewOfFile, one mapping object per view: the
// object goes with its view. A view must lie within the file (Windows refuses to map past its
// end); a file cut short while mapped raises an in-page error on reading, which
// GuardedCompare turns into a failed read as SIGBUS is on POSIX systems.

namespace {

std::atomic<MapViewHook> g_pfnMapViewHook{nullptr};

DWORD Fail(int nErrno) {
    errno = nErrno;
    return ErrorFromErrno(nErrno);
}

} // namespace

void SetMapViewHook(MapViewHook pfnHook) {
    g_pfnMapViewHook.store(pfnHook);
}

DWORD GetAllocationGranularity() {
    constexpr DWORD GRANULARITY = 64 * 1024;
    const DWORD nSystem = SystemAllocationGranularity();
    return nSystem > GRANULARITY ? nSystem : GRANULARITY;
}

CMappedView::CMappedView(CMappedView&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_nLength(std::exchange(other.m_nLength, 0)) {
}

CMappedView& CMappedView::operator=(CMappedView&& other) noexcept {
    if (this != &other) {
        Unmap();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nLength = std::exchange(other.m_nLength, 0);
    }
    return *this;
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
    if (const int nError = QueryIdentity(file.Get(), identity, nMode, nullptr))
        return Fail(nError);
    if (!IsRegularFileMode(nMode))
        return Fail(EACCES);
    return Create(std::move(file), identity.nSize);
}

DWORD CFileMapping::Create(CFileHandle file, std::int64_t nSize) {
    Close();
    // A mapping of nothing has no view to compare (and Windows cannot map an empty file): a
    // file of length 0 is refused, as the comparison methods expect.
    if (nSize <= 0) {
        errno = EINVAL;
        return ERROR_FILE_INVALID;
    }
    m_file = std::move(file);
    m_nSize = nSize;
    return ERROR_SUCCESS;
}

void CFileMapping::Close() {
    m_file.Close();
    m_nSize = 0;
}

DWORD CFileMapping::MapView(std::int64_t nOffset, std::uint64_t nLength, bool /*bSequential*/,
                            CMappedView& view) const {
    view.Unmap();
    if (!IsOpen())
        return Fail(EBADF);
    if (nOffset < 0 || nLength == 0)
        return Fail(EINVAL);
    if (nLength > std::numeric_limits<std::size_t>::max())
        return Fail(ENOMEM);
    if (const MapViewHook pfnHook = g_pfnMapViewHook.load())
        if (const int nErrno = pfnHook(nOffset, nLength))
            return Fail(nErrno);
    const auto nBytes = static_cast<std::size_t>(nLength);
    void* pData = nullptr;
    if (const int nError = MapReadOnlyView(m_file.Get(), nOffset, nBytes, pData))
        return Fail(nError);
    view = CMappedView(pData, nBytes);
    return ERROR_SUCCESS;
}
