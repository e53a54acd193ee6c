/*
 * Maps files read-only through POSIX mmap: Create refuses anything but a regular file and passes
 * on its fstat size, MapSystemView maps a shared read-only range and hints sequential reading, and
 * Unmap releases a view at most once, clearing its pointer and length.
 */
#include "platform/FileMapping.h"

#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

DWORD GetAllocationGranularity() {
    constexpr long nGranularity = 64 * 1024;
    const long nPage = sysconf(_SC_PAGESIZE);
    // At least 64 KiB, or the page size where that is larger; 4 KiB pages, for example, give
    // 65536.
    return static_cast<DWORD>(nPage > nGranularity ? nPage : nGranularity);
}

void CMappedView::Unmap() {
    if (m_pData)
        munmap(std::exchange(m_pData, nullptr), std::exchange(m_nLength, 0));
}

DWORD CFileMapping::Create(CFileHandle file) {
    Close();
    struct stat st {};
    if (fstat(file.Get(), &st) != 0)
        return GetLastError();
    if (!S_ISREG(st.st_mode)) {
        errno = EACCES;
        return ErrorFromErrno(EACCES);
    }
    return Create(std::move(file), st.st_size);
}

DWORD CFileMapping::MapSystemView(int fd, std::int64_t nOffset, std::size_t nBytes,
                                  bool bSequential, void*& pData) {
    pData = mmap(nullptr, nBytes, PROT_READ, MAP_SHARED, fd, nOffset);
    if (pData == MAP_FAILED) {
        pData = nullptr;
        return GetLastError();
    }
    if (bSequential)
        madvise(pData, nBytes, MADV_SEQUENTIAL);
    return ERROR_SUCCESS;
}
