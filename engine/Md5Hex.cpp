#include "engine/Md5Hex.h"

#include "engine/Md5.h"
#include "platform/FileHandle.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t MD5_BLOCK = 1024;
// The stream's own buffer: the 1024-byte reads are served from it, and it is refilled from the
// file in pieces this large, so that the system is asked once per 64 KiB.
constexpr std::size_t STREAM_BUFFER = 64 * 1024;

} // namespace

CDigestText DigestToHex(const unsigned char* pDigest) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    char szText[33] = {};
    for (int i = 0; i < 16; ++i) {
        szText[2 * i] = DIGITS[pDigest[i] >> 4];
        szText[2 * i + 1] = DIGITS[pDigest[i] & 0x0F];
    }
    return CDigestText(strdup(szText));
}

CDigestText Md5StreamHex(std::FILE* pFile, std::int64_t nSize, const CReadStop& stop) {
    Md5Context context;
    context.Init();
    alignas(4096) unsigned char block[MD5_BLOCK];
    CReadStopCounter stopCounter(stop);
    std::size_t nRead = 0;
    bool bWhole = false;
    for (std::int64_t nRemaining = nSize;;) {
        if (stopCounter.Stopped(nRead))
            break;
        // Past the size only one byte is asked for: any byte there means the file is not the
        // one whose size was taken, and a pseudo-file that never ends is not read on.
        const std::size_t nWant =
            nRemaining > 0
                ? static_cast<std::size_t>(std::min<std::int64_t>(nRemaining, sizeof block))
                : 1;
        nRead = std::fread(block, 1, nWant, pFile);
        if (nRead == 0) {
            // fread gives 0 both at the end and on an error; only the end where the size
            // said makes a digest.
            bWhole = nRemaining == 0 && std::ferror(pFile) == 0;
            break;
        }
        if (nRemaining == 0)
            break;
        nRemaining -= static_cast<std::int64_t>(nRead);
        context.Update(block, static_cast<std::uint32_t>(nRead));
    }
    context.Final();
    if (!bWhole)
        return nullptr;
    return DigestToHex(context.digest);
}

CDigestText Md5FileHex(const char* pszPath, const CReadStop& stop) {
    // Declared before the stream, so that it outlives it.
    alignas(4096) char streamBuffer[STREAM_BUFFER];
    std::int64_t nSize = 0;
    CFileStream pFile = OpenRegularFileStream(pszPath, &nSize);
    if (!pFile)
        return nullptr;
    std::setvbuf(pFile.get(), streamBuffer, _IOFBF, sizeof streamBuffer);
    return Md5StreamHex(pFile.get(), nSize, stop);
}
