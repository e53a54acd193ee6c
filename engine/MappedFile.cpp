#include "engine/MappedFile.h"

#include "platform/GuardedCompare.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr DWORD WINDOW_GRANULES = 4;
// Reads where no view can be had go through two blocks of this size.
constexpr std::size_t READ_BLOCK = 64 * 1024;

// Reads exactly nBytes from nOffset; false when the file fails or ends first.
bool ReadExactly(const CFileHandle& file, std::int64_t nOffset, unsigned char* pInto,
                 std::size_t nBytes) {
    std::size_t nTotal = 0;
    while (nTotal < nBytes) {
        std::size_t nRead = 0;
        if (file.ReadAt(nOffset + static_cast<std::int64_t>(nTotal), pInto + nTotal,
                        nBytes - nTotal, nRead) != ERROR_SUCCESS ||
            nRead == 0)
            return false;
        nTotal += nRead;
    }
    return true;
}

} // namespace

bool CMappedFile::Open(const char* pszPath) {
    Close();
    // POSIX has no share modes: a file that another process holds open for writing opens and
    // maps here like any other. Should it shrink while mapped, the guarded reads catch it.
    // The open checks that this is a regular file and tells its size; views get the
    // sequential hint when they are mapped.
    CFileHandle file;
    std::int64_t nSize = 0;
    if (file.Open(pszPath, false, &nSize) != ERROR_SUCCESS)
        return false;
    if (m_hMapping.Create(std::move(file), nSize) != ERROR_SUCCESS)
        return false;
    m_size = m_hMapping.GetSize();
    return true;
}

void CMappedFile::Close() {
    m_size = 0;
    m_remaining = 0;
    m_offset = 0;
    m_windowSize = 0;
    m_view.Unmap();
    m_hMapping.Close();
}

const unsigned char* CMappedFile::MapWhole() {
    if (m_hMapping.MapView(0, static_cast<std::uint64_t>(m_size), true, m_view) != ERROR_SUCCESS)
        return nullptr;
    return m_view.Data();
}

void CMappedFile::UnmapView() {
    m_view.Unmap();
}

void CMappedFile::BeginWindows() {
    m_remaining = m_size;
    m_offset = 0;
    m_view.Unmap();
    m_windowSize = WINDOW_GRANULES * GetAllocationGranularity();
}

MappedWindow CMappedFile::NextWindow() {
    m_view.Unmap();
    if (!HasRemaining())
        return {};
    const std::uint32_t nLength = m_remaining < static_cast<std::int64_t>(m_windowSize)
                                      ? static_cast<std::uint32_t>(m_remaining)
                                      : m_windowSize;
    m_hMapping.MapView(m_offset, nLength, true, m_view);
    m_offset += nLength;
    m_remaining -= nLength;
    return {nLength, m_view.Data()};
}

bool CMappedFile::HasShrunk() const {
    std::int64_t nNow = 0;
    return m_hMapping.File().GetSize(nNow) != ERROR_SUCCESS || nNow < m_size;
}

int CMappedFile::CompareViews(const unsigned char* pLooked, const unsigned char* pRepresentative,
                              std::size_t nBytes, const CMappedFile& representative) const {
    int nResult = 0;
    if (GuardedCompare(pLooked, pRepresentative, nBytes, nResult))
        return nResult;
    return representative.HasShrunk() && !HasShrunk() ? -1 : 1;
}

int CMappedFile::CompareByReading(CMappedFile& representative, std::int64_t nOffset,
                                  CReadStopCounter& stopCounter) const {
    alignas(4096) unsigned char looked[READ_BLOCK];
    alignas(4096) unsigned char held[READ_BLOCK];
    const CFileHandle& file = m_hMapping.File();
    const CFileHandle& representativeFile = representative.m_hMapping.File();
    while (nOffset < m_size) {
        const auto nBytes = static_cast<std::size_t>(
            std::min<std::int64_t>(m_size - nOffset, static_cast<std::int64_t>(READ_BLOCK)));
        if (stopCounter.Stopped(nBytes))
            return 1;
        if (!ReadExactly(file, nOffset, looked, nBytes))
            return 1;
        if (!ReadExactly(representativeFile, nOffset, held, nBytes))
            return -1;
        if (const int nResult = std::memcmp(looked, held, nBytes))
            return nResult < 0 ? -1 : 1;
        nOffset += static_cast<std::int64_t>(nBytes);
    }
    return 0;
}

int CMappedFile::CompareWith(CMappedFile& representative, const CReadStop& stop) {
    if (m_size != representative.m_size)
        return m_size > representative.m_size ? 1 : -1;

    CReadStopCounter stopCounter(stop);
    const unsigned char* pLooked = MapWhole();
    const unsigned char* pRepresentative = pLooked ? representative.MapWhole() : nullptr;
    if (pLooked && pRepresentative) {
        // In slices, so that the stop request is asked while large files are compared.
        for (std::int64_t nOffset = 0; nOffset < m_size;) {
            const auto nBytes = static_cast<std::size_t>(std::min<std::int64_t>(
                m_size - nOffset, static_cast<std::int64_t>(READ_STOP_INTERVAL)));
            if (stopCounter.Stopped(nBytes))
                return 1;
            if (const int nResult = CompareViews(pLooked + nOffset, pRepresentative + nOffset,
                                                 nBytes, representative))
                return nResult;
            nOffset += static_cast<std::int64_t>(nBytes);
        }
        return 0;
    }

    const DWORD dwError = GetLastError();
    UnmapView();
    representative.UnmapView();
    // A file system that maps no files (direct I/O, some network file systems) still reads.
    if (dwError != ERROR_NOT_ENOUGH_MEMORY)
        return CompareByReading(representative, 0, stopCounter);

    // No room for whole views: walk both files window by window. Equal sizes and equal window
    // sizes keep the two walks in step, so they end together. A window that cannot be mapped
    // is read instead, from there to the end.
    BeginWindows();
    representative.BeginWindows();
    while (HasRemaining() && representative.HasRemaining()) {
        const std::int64_t nOffset = m_offset;
        const MappedWindow window = NextWindow();
        const MappedWindow representativeWindow = representative.NextWindow();
        if (stopCounter.Stopped(window.length))
            return 1;
        if (!window.data || !representativeWindow.data) {
            UnmapView();
            representative.UnmapView();
            return CompareByReading(representative, nOffset, stopCounter);
        }
        if (const int nResult =
                CompareViews(window.data, representativeWindow.data, window.length, representative))
            return nResult;
    }
    return 0;
}
