#include "group/FileContent.h"

#include "engine/Crc32.h"
#include "engine/Md5.h"
#include "platform/ReadAdvice.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t MEMORY_PAGE_BYTES = 4096;

// Four independent lanes of multiply and rotate over 8-byte words, mixed at the end. Every
// block but the last must be a multiple of 32 bytes.
class CHash64 {
public:
    void Update(const unsigned char* p, std::size_t n) {
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            for (int k = 0; k < 4; ++k) {
                std::uint64_t word;
                std::memcpy(&word, p + i + 8 * k, 8);
                m_lanes[k] = Mix(m_lanes[k], word);
            }
        }
        for (; i < n; ++i)
            m_lanes[i % 4] = Mix(m_lanes[i % 4], p[i]);
    }
    std::uint64_t Final(std::int64_t nSize) const {
        std::uint64_t h = static_cast<std::uint64_t>(nSize);
        for (const std::uint64_t lane : m_lanes)
            h = Mix(h ^ lane, lane);
        return h ^ (h >> 29);
    }

private:
    static constexpr std::uint64_t PRIME1 = 0x9E3779B185EBCA87ull;
    static constexpr std::uint64_t PRIME2 = 0xC2B2AE3D27D4EB4Full;
    static std::uint64_t Mix(std::uint64_t lane, std::uint64_t word) {
        lane += word * PRIME2;
        lane = (lane << 31) | (lane >> 33);
        return lane * PRIME1;
    }
    std::uint64_t m_lanes[4] = {PRIME1, PRIME2, ~PRIME1, ~PRIME2};
};

// Feeds the file, block by block, to fnBlock; fails unless exactly nSize bytes come. Every
// block is filled before it is handed on, so the blocks are the same however the system
// splits the reads: only the last one is short.
template <typename FnBlock>
bool ReadBlocks(const CFileRef& ref, std::int64_t nSize, CAlignedBuffer& buffer,
                const CReadStop& stop, FnBlock&& fnBlock) {
    CFileHandle file;
    if (!OpenForReading(ref, nSize, file))
        return false;
    CReadStopCounter stopCounter(stop);
    for (std::int64_t nRemaining = nSize; nRemaining > 0;) {
        const auto nWant = static_cast<std::size_t>(
            std::min<std::int64_t>(nRemaining, static_cast<std::int64_t>(buffer.Size())));
        if (stopCounter.Stopped(nWant))
            return false;
        // Short only where the file ended before the size the walk saw.
        if (ReadUpTo(file, buffer.Data(), nWant) != static_cast<std::int64_t>(nWant))
            return false;
        fnBlock(buffer.Data(), nWant);
        nRemaining -= static_cast<std::int64_t>(nWant);
    }
    return AtEnd(file);
}

} // namespace

// Aligned allocation through the C++ library, which every system has (std::aligned_alloc is
// missing from the Windows C library).
void CAlignedBuffer::CFree::operator()(unsigned char* p) const {
    ::operator delete[](p, std::align_val_t{MEMORY_PAGE_BYTES});
}

CAlignedBuffer::CAlignedBuffer(std::size_t nBytes)
    : m_nBytes(std::max(MEMORY_PAGE_BYTES,
                        (nBytes + MEMORY_PAGE_BYTES - 1) / MEMORY_PAGE_BYTES * MEMORY_PAGE_BYTES)) {
    m_pData.reset(static_cast<unsigned char*>(
        ::operator new[](m_nBytes, std::align_val_t{MEMORY_PAGE_BYTES}, std::nothrow)));
    if (!m_pData)
        throw std::bad_alloc();
}

std::int64_t ReadUpTo(CFileHandle& file, unsigned char* pInto, std::size_t nBytes) {
    std::size_t nTotal = 0;
    while (nTotal < nBytes) {
        std::size_t nRead = 0;
        if (file.Read(pInto + nTotal, nBytes - nTotal, nRead) != ERROR_SUCCESS)
            return -1;
        if (nRead == 0)
            break;
        nTotal += nRead;
    }
    return static_cast<std::int64_t>(nTotal);
}

bool AtEnd(CFileHandle& file) {
    unsigned char byte = 0;
    return ReadUpTo(file, &byte, 1) == 0;
}

bool OpenForReading(const CFileRef& ref, std::int64_t nSize, CFileHandle& file) {
    std::int64_t nOpenedSize = 0;
    if (file.OpenAt(ref.nDirFd, ref.strName.c_str(), nOpenedSize) != ERROR_SUCCESS)
        return false;
    if (nOpenedSize != nSize) {
        file.Close();
        errno = EINVAL;
        return false;
    }
    // Read-ahead advice costs a call; it pays only for files of many blocks.
    constexpr std::int64_t SEQUENTIAL_FROM = 256 << 10;
    if (nSize >= SEQUENTIAL_FROM)
        AdviseSequential(file.Get());
    return true;
}

bool OutOfDescriptors() {
    return errno == EMFILE || errno == ENFILE;
}

bool PrefixHash64(const CFileRef& ref, std::int64_t nSize, std::size_t nPrefix,
                  CAlignedBuffer& buffer, std::uint64_t& nHash) {
    CFileHandle file;
    if (!OpenForReading(ref, nSize, file))
        return false;
    const std::size_t nWant =
        static_cast<std::size_t>(std::min<std::int64_t>(nSize, static_cast<std::int64_t>(nPrefix)));
    if (ReadUpTo(file, buffer.Data(), nWant) != static_cast<std::int64_t>(nWant))
        return false;
    // A file read whole must end where the walk saw its end.
    if (static_cast<std::int64_t>(nWant) == nSize && !AtEnd(file))
        return false;
    CHash64 hash;
    hash.Update(buffer.Data(), nWant);
    nHash = hash.Final(nSize);
    return true;
}

bool FileCrc32(const CFileRef& ref, std::int64_t nSize, const CCrc32& crc32, std::uint32_t& crc,
               const CReadStop& stop) {
    CFileHandle file;
    // HandleCrc reads the walk's size and checks that the file ends there.
    return OpenForReading(ref, nSize, file) &&
           crc32.HandleCrc(file, nSize, crc, stop) == ERROR_SUCCESS;
}

bool FileMd5(const CFileRef& ref, std::int64_t nSize, CAlignedBuffer& buffer, CMd5Digest& digest,
             const CReadStop& stop) {
    Md5Context context;
    context.Init();
    const bool bOk =
        ReadBlocks(ref, nSize, buffer, stop, [&context](const unsigned char* p, std::size_t n) {
            context.Update(p, static_cast<std::uint32_t>(n));
        });
    context.Final();
    std::memcpy(digest.data(), context.digest, digest.size());
    return bOk;
}

bool FileHash64(const CFileRef& ref, std::int64_t nSize, CAlignedBuffer& buffer,
                std::uint64_t& nHash, const CReadStop& stop) {
    CHash64 hash;
    const bool bOk =
        ReadBlocks(ref, nSize, buffer, stop,
                   [&hash](const unsigned char* p, std::size_t n) { hash.Update(p, n); });
    nHash = hash.Final(nSize);
    return bOk;
}
