#include "platform/FileMapping.h"

#include <atomic>
#include <cerrno>
#include <limits>
#include <utility>

// What every system shares: the checks of a request, the test seam and the moves of a view;
// FileMapping_posix.cpp and FileMapping_win32.cpp make and drop the views themselves.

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

DWORD CFileMapping::MapView(std::int64_t nOffset, std::uint64_t nLength, bool bSequential,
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
    if (const DWORD dwError = MapSystemView(m_file.Get(), nOffset, nBytes, bSequential, pData))
        return dwError;
    view = CMappedView(pData, nBytes);
    return ERROR_SUCCESS;
}
