// Reads that can neither hang nor run on: pseudo-files that pass as regular files, a
// non-blocking stream, and the stop request asked while large files are compared.
#include "engine/CompareMethod.h"
#include "engine/Crc32.h"
#include "engine/Md5Hex.h"
#include "engine/ReadStop.h"
#include "platform/FileHandle.h"
#include "platform/ManualResetEvent.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

// Bytes this process has asked read() for so far.
std::int64_t BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string strKey;
    std::int64_t nValue = 0;
    while (io >> strKey >> nValue)
        if (strKey == "rchar:")
            return nValue;
    return -1;
}

class MethodScope {
public:
    explicit MethodScope(int nMethod) { CompareMethod = nMethod; }
    ~MethodScope() { CompareMethod = METHOD_NAME; }
};

// /proc/self/pagemap claims to be a regular file of size 0 and gives data without end (eight
// bytes for every page of the address space). Each method decides at once, by the order it
// gives files it cannot use, instead of reading for minutes.
struct PseudoFileCase {
    const char* pszName;
    int nMethod;
    int nAsLookedUp;
    int nAsRepresentative;
};

class EndlessPseudoFile : public testing::TestWithParam<PseudoFileCase> {};

TEST_P(EndlessPseudoFile, IsNeverReadPastItsSize) {
    const PseudoFileCase& c = GetParam();
    const std::string strPseudo = "/proc/self/pagemap";
    struct stat st {};
    if (stat(strPseudo.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        GTEST_SKIP() << strPseudo << " is not a size-0 regular file here";
    CTempDir dir;
    const std::string strPlain = dir.WriteFile("plain", "some bytes");
    const MethodScope method(c.nMethod);
    const std::int64_t nBefore = BytesReadByThisProcess();
    EXPECT_EQ(CompareFiles(strPseudo, strPlain), c.nAsLookedUp);
    EXPECT_EQ(CompareFiles(strPlain, strPseudo), c.nAsRepresentative);
    EXPECT_EQ(CompareFiles(strPseudo, strPseudo), c.nAsLookedUp);
    // Never more than one stream buffer of it, whatever the method.
    EXPECT_LT(BytesReadByThisProcess() - nBefore, 1 << 20);
}

INSTANTIATE_TEST_SUITE_P(Methods, EndlessPseudoFile,
                         testing::Values(PseudoFileCase{"SizeCrc", METHOD_SIZE_CRC, -1, 1},
                                         PseudoFileCase{"Bytes", METHOD_BYTES, 1, -1},
                                         PseudoFileCase{"Md5", METHOD_MD5, -1, 1}),
                         [](const testing::TestParamInfo<PseudoFileCase>& info) {
                             return info.param.pszName;
                         });

TEST(ReadBounds, NoDigestOrCrcOfAFileThatGoesOnPastItsSize) {
    EXPECT_EQ(Md5FileHex("/proc/self/pagemap"), nullptr);
    // The same over a file whose size was taken before it grew: the reads stop one byte past
    // the size and find the file changed.
    CTempDir dir;
    const std::string strPath = dir.WriteFile("grown", std::string(10000, 'a'));
    CCrc32 crc32;
    crc32.BuildTable();
    for (const std::int64_t nSize : {std::int64_t{0}, std::int64_t{4096}, std::int64_t{9999}}) {
        SCOPED_TRACE(nSize);
        CFileHandle file;
        ASSERT_EQ(file.Open(strPath.c_str(), false), ERROR_SUCCESS);
        std::uint32_t crc = 1;
        EXPECT_EQ(crc32.HandleCrc(file, nSize, crc), ERROR_READ_FAULT);
        EXPECT_EQ(crc, 0u);
        CFileStream pStream = OpenRegularFileStream(strPath.c_str());
        ASSERT_TRUE(pStream);
        EXPECT_EQ(Md5StreamHex(pStream.get(), nSize), nullptr);
    }
    // And over one that shrank: it ends before the size.
    CFileHandle file;
    ASSERT_EQ(file.Open(strPath.c_str(), false), ERROR_SUCCESS);
    std::uint32_t crc = 1;
    EXPECT_EQ(crc32.HandleCrc(file, 10001, crc), ERROR_READ_FAULT);
    CFileStream pStream = OpenRegularFileStream(strPath.c_str());
    ASSERT_TRUE(pStream);
    EXPECT_EQ(Md5StreamHex(pStream.get(), 10001), nullptr);
    // At exactly its size it has a digest and a CRC.
    ASSERT_EQ(file.Open(strPath.c_str(), false), ERROR_SUCCESS);
    EXPECT_EQ(crc32.HandleCrc(file, 10000, crc), ERROR_SUCCESS);
    pStream = OpenRegularFileStream(strPath.c_str());
    EXPECT_STREQ(Md5StreamHex(pStream.get(), 10000).get(), "0d0c9c4db6953fee9e03f528cafd7d3e");
}

TEST(ReadBounds, TheStreamStaysNonBlocking) {
    // A pseudo-file with nothing to give (/proc/kmsg) would make a blocking read wait forever.
    CTempDir dir;
    const CFileStream pStream = OpenRegularFileStream(dir.WriteFile("plain", "x").c_str());
    ASSERT_TRUE(pStream);
    const int nFlags = fcntl(fileno(pStream.get()), F_GETFL);
    ASSERT_NE(nFlags, -1);
    EXPECT_NE(nFlags & O_NONBLOCK, 0);
}

// Every content method asks the stop request while it reads, at least once per
// READ_STOP_INTERVAL bytes; once it says yes, the comparison ends at once without a result of
// duplicates, and the thread notes that a read was cut.
class StopDuringComparison : public testing::TestWithParam<int> {};

TEST_P(StopDuringComparison, EndsAtTheFirstYes) {
    const MethodScope method(GetParam());
    CTempDir dir;
    // Two equal sparse files of 4 GiB and a byte: unstopped, they would be duplicates after
    // reading 8 GiB.
    constexpr std::int64_t SIZE = (std::int64_t{4} << 30) + 1;
    const std::string strA = MakeSparseFile(dir, "a", SIZE, "z");
    const std::string strB = MakeSparseFile(dir, "b", SIZE, "z");
    constexpr int STOP_AT = 3;
    int nAsked = 0;
    const CReadStop stop([&nAsked] { return ++nAsked >= STOP_AT; });
    const CCompareStopScope scope(stop);
    TakeReadStopped();
    const std::int64_t nBefore = BytesReadByThisProcess();
    EXPECT_NE(CompareFiles(strA, strB), 0);
    EXPECT_EQ(nAsked, STOP_AT);
    EXPECT_TRUE(TakeReadStopped());
    // What was read before the stop: a few intervals, nowhere near the files' size.
    EXPECT_LT(BytesReadByThisProcess() - nBefore,
              static_cast<std::int64_t>((STOP_AT + 2) * READ_STOP_INTERVAL));
}

TEST_P(StopDuringComparison, IsAskedEveryIntervalWhileReading) {
    const MethodScope method(GetParam());
    CTempDir dir;
    constexpr std::size_t SIZE = 5 * READ_STOP_INTERVAL + 1000;
    const std::string strBytes = RandomBytes(SIZE, 11);
    const std::string strA = dir.WriteFile("a", strBytes);
    const std::string strB = dir.WriteFile("b", strBytes);
    int nAsked = 0;
    const CReadStop stop([&nAsked] {
        ++nAsked;
        return false;
    });
    const CCompareStopScope scope(stop);
    TakeReadStopped();
    EXPECT_EQ(CompareFiles(strA, strB), 0);
    EXPECT_GE(nAsked, static_cast<int>(SIZE / READ_STOP_INTERVAL));
    EXPECT_FALSE(TakeReadStopped());
}

INSTANTIATE_TEST_SUITE_P(Methods, StopDuringComparison,
                         testing::Values(METHOD_SIZE_CRC, METHOD_BYTES, METHOD_MD5),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == METHOD_SIZE_CRC ? "SizeCrc"
                                                : info.param == METHOD_BYTES  ? "Bytes"
                                                                              : "Md5");
                         });

TEST(ReadStop, FollowsItsSource) {
    std::atomic<bool> bStop{false};
    CEvent evtStop(false);
    const CReadStop byFlag(bStop);
    const CReadStop byEvent(evtStop);
    EXPECT_FALSE(CReadStop().IsRequested());
    EXPECT_FALSE(byFlag.IsRequested());
    EXPECT_FALSE(byEvent.IsRequested());
    EXPECT_FALSE(TakeReadStopped());
    bStop = true;
    evtStop.SetEvent();
    EXPECT_TRUE(byFlag.IsRequested());
    EXPECT_TRUE(byEvent.IsRequested());
    EXPECT_TRUE(TakeReadStopped());
    EXPECT_FALSE(TakeReadStopped());
    // Comparisons ask the scope's request, and the one before it again after the scope.
    EXPECT_FALSE(CompareStop().IsRequested());
    {
        const CCompareStopScope scope(byFlag);
        EXPECT_TRUE(CompareStop().IsRequested());
    }
    EXPECT_FALSE(CompareStop().IsRequested());
    TakeReadStopped();
}

} // namespace
