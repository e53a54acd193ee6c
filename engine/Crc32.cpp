#include "engine/Crc32.h"

#include "engine/Crc32Kernels.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

// Reads go through one page-aligned block; a large block means few system calls.
constexpr std::size_t CRC_BLOCK = 64 * 1024;

} // namespace

void CCrc32::BuildTable() {
    ReleaseTable();
    m_table.reset(new (std::nothrow) std::uint32_t[256]);
    if (!m_table)
        return;
    for (std::uint32_t i = 0; i < 256; ++i)
        m_table[i] = Crc32TableEntry(i);
}

DWORD CCrc32::FileCrc(const char* pszPath, std::uint32_t& crc, const CReadStop& stop) const {
    crc = 0;
    if (!m_table)
        return ERROR_CRC;
    // POSIX has no share modes: a file that another process has open for writing is opened
    // and read here like any other.
    CFileHandle file;
    std::int64_t nSize = 0;
    if (const DWORD dwError = file.Open(pszPath, true, &nSize))
        return dwError;
    return HandleCrc(file, nSize, crc, stop);
}

DWORD CCrc32::HandleCrc(CFileHandle& file, std::int64_t nSize, std::uint32_t& crc,
                        const CReadStop& stop) const {
    crc = 0;
    if (!m_table)
        return ERROR_CRC;
    const std::uint32_t* pTable = m_table.get();
    alignas(4096) unsigned char block[CRC_BLOCK];
    std::uint32_t nRunning = 0xFFFFFFFFu;
    CReadStopCounter stopCounter(stop);
    std::size_t nRead = 0;
    for (std::int64_t nRemaining = nSize;;) {
        if (stopCounter.Stopped(nRead))
            return ERROR_OPERATION_ABORTED;
        // Past the size only one byte is asked for: any byte there means the file is not the
        // one whose size was taken, and a pseudo-file that never ends is not read on.
        const std::size_t nWant = nRemaining > 0
                                      ? static_cast<std::size_t>(std::min<std::int64_t>(
                                            nRemaining, static_cast<std::int64_t>(CRC_BLOCK)))
                                      : 1;
        if (const DWORD dwError = file.Read(block, nWant, nRead))
            return dwError;
        if (nRead == 0) {
            if (nRemaining > 0)
                return ERROR_READ_FAULT;
            break;
        }
        if (nRemaining <= 0)
            return ERROR_READ_FAULT;
        nRemaining -= static_cast<std::int64_t>(nRead);
        // The bulk through the fastest kernel the processor allows, the rest a byte at a time
        // through the table.
        std::size_t i = Crc32Clmul(nRunning, block, nRead);
        if (i == 0)
            i = Crc32Slices(nRunning, block, nRead);
        for (; i < nRead; ++i)
            nRunning = (nRunning >> 8) ^ pTable[(nRunning ^ block[i]) & 0xFFu];
    }
    crc = ~nRunning;
    return ERROR_SUCCESS;
}
