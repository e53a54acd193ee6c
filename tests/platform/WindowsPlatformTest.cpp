// Cases that exist only on Windows: UTF-16 names held as WTF-8 (an unpaired surrogate
// included), "\" and "/" as separators and drive roots, paths past the old 260-character
// limit, names that differ only in case, and a file with the read-only attribute.
#include "platform/Directory.h"
#include "platform/EntryLink.h"
#include "platform/FileFind.h"
#include "platform/FileHandle.h"
#include "platform/FileIdentity.h"
#include "platform/FileTransfer.h"
#include "platform/PathSeparator.h"
#include "platform/WideText_win32.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowsFixtures.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A failed conversion fails the calling test, but the function still returns whatever was written
// into the string.
std::wstring LongForm(const std::string& strPath) {
    std::wstring strWide;
    EXPECT_TRUE(LongWidePath(strPath, strWide));
    return strWide;
}

// Reads at most the first 64 bytes, which is enough for every file these tests write. A failure
// comes back as a marker string, so a comparison with the expected content fails with a readable
// value instead of stopping the test.
std::string ReadAll(const std::string& strPath) {
    CFileHandle file;
    if (file.Open(strPath.c_str(), false) != ERROR_SUCCESS)
        return "<cannot open>";
    std::string strText(64, '\0');
    std::size_t nRead = 0;
    if (file.Read(strText.data(), strText.size(), nRead) != ERROR_SUCCESS)
        return "<cannot read>";
    // Trims the buffer to the bytes actually read, so a 4-byte file gives "deep" rather than 64
    // characters padded with zeros.
    strText.resize(nRead);
    return strText;
}

} // namespace

TEST(WindowsNames, Wtf8ConvertsBothWaysAndRefusesWhatIsNotWtf8) {
    struct Case {
        const char* pszName;
        std::string strBytes;
        std::wstring strWide;
    };
    const std::vector<Case> cases = {
        {"ASCII", "plain.txt", L"plain.txt"},
        {"two-byte letter", "caf\xC3\xA9", L"caf\u00E9"},
        {"pair of surrogates", "\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
        {"unpaired high surrogate", "a\xED\xA0\x80z", std::wstring{L'a', wchar_t(0xD800), L'z'}},
        {"unpaired low surrogate", "\xED\xB0\x80", std::wstring{wchar_t(0xDC00)}},
        {"empty", "", L""},
    };
    // Each case converts from bytes to UTF-16 and back to the same bytes, unpaired surrogates
    // included. The empty case shows that empty input succeeds with empty output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::wstring strWide;
        ASSERT_TRUE(WideFromUtf8(c.strBytes, strWide));
        EXPECT_EQ(strWide, c.strWide);
        EXPECT_EQ(Utf8FromWide(c.strWide), c.strBytes);
    }
    // Not WTF-8: a lone continuation or Latin-1 byte, an overlong slash, a cut sequence, and a
    // pair of surrogates written as two code points (a second spelling of one character).
    for (const std::string& strBad :
         {std::string("caf\xE9"), std::string("\xC0\xAF"), std::string("\xE2\x82"),
          std::string("\xED\xA0\xBD\xED\xB8\x80")}) {
        // The output starts with text so the check below proves that a refused conversion clears
        // it instead of leaving it as it was.
        std::wstring strWide = L"left over";
        EXPECT_FALSE(WideFromUtf8(strBad, strWide));
        EXPECT_TRUE(strWide.empty());
    }
}

TEST(WindowsNames, FileWithAnUnpairedSurrogateIsListedOpenedAndRemovedByItsName) {
    const CTempDir dir;
    const std::wstring strName{L'x', wchar_t(0xD800), L'.', L't', L'x', L't'};
    // NTFS holds any UTF-16 name; a file system whose names are UTF-8 (Wine's view of a Unix
    // folder) cannot hold this one, and then there is nothing to find.
    if (!MakeWideFile(LongForm(dir.Path()) + L"\\" + strName, "lone surrogate"))
        GTEST_SKIP() << "this file system cannot hold a name with an unpaired surrogate";
    CFileFind find;
    ASSERT_TRUE(find.FindFile(dir.Path()));
    std::vector<std::string> files;
    // The current entry is checked after every FindNextFile call, including the one that returns
    // false, so the last entry is not skipped.
    for (bool bMore = true; bMore;) {
        bMore = find.FindNextFile();
        // Folder entries are not collected, so the single written file must be the only item.
        if (find.IsFile())
            files.push_back(find.GetFilePath());
    }
    ASSERT_EQ(files.size(), 1u);
    // The listed name comes back in WTF-8, with the lone surrogate in its three-byte form between
    // "x" and ".txt".
    EXPECT_EQ(files[0], dir / "x\xED\xA0\x80.txt");
    EXPECT_EQ(ReadAll(files[0]), "lone surrogate");
    // Removal by the WTF-8 name must reach the same file that was created through its UTF-16 name.
    EXPECT_EQ(DeleteFileAt(files[0]), 0);
    // Checked through the wide name, so that the check does not depend on the conversion being
    // tested.
    EXPECT_FALSE(WidePathExists(LongForm(dir.Path()) + L"\\" + strName));
}

TEST(WindowsPaths, SeparatorsAndRootsSplitAsWindowsReadsThem) {
    struct Case {
        const char* pszPath;
        const char* pszFolder;
        const char* pszName;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt"},
        {"C:/a/b.txt", "C:/a", "b.txt"},
        {"C:\\b.txt", "C:\\", "b.txt"},
        {"C:b.txt", "C:", "b.txt"},
        {"\\\\?\\C:\\b.txt", "\\\\?\\C:\\", "b.txt"},
        {"\\\\?\\C:\\a\\b.txt", "\\\\?\\C:\\a", "b.txt"},
        {"\\b.txt", "\\", "b.txt"},
        {"b.txt", ".", "b.txt"},
        {"a\\", "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPath);
        CString strFolder;
        CString strName;
        SplitPath(c.pszPath, strFolder, strName);
        EXPECT_EQ(strFolder, c.pszFolder);
        EXPECT_EQ(strName, c.pszName);
    }
    // Both separators split, and a doubled separator and "." add no component. The drive stays a
    // component of its own.
    EXPECT_EQ(PathComponents("C:\\a/b\\\\.\\c"), (std::vector<CString>{"C:", "a", "b", "c"}));
    // A separator is added only when the folder does not already end in one.
    EXPECT_EQ(JoinPath("C:\\", "a"), "C:\\a");
    EXPECT_EQ(JoinPath("C:/x/", "a"), "C:/x/a");
    EXPECT_EQ(JoinPath("C:\\x", "a"), "C:\\x\\a");
}

TEST(WindowsPaths, FilesPastTheOldPathLimitAreFoundReadCopiedAndMoved) {
    const CTempDir dir;
    std::string strFolder = dir.Path();
    // Each pass adds 32 bytes (the separator, the 30-byte text and one letter), so the twelve
    // passes add 384 bytes to the folder.
    for (int i = 0; i < 12; ++i) {
        strFolder += '\\';
        strFolder += "a-folder-name-of-thirty-bytes-";
        strFolder += static_cast<char>('a' + i);
    }
    ASSERT_EQ(MakeFolderPath(strFolder), 0);
    const std::string strFile = strFolder + "\\deep.txt";
    // Asserted so that the test really covers a path beyond the old 260-character limit.
    ASSERT_GT(strFile.size(), 300u);
    ASSERT_EQ(WriteNewFile(strFile, "deep"), 0);
    EXPECT_EQ(ReadAll(strFile), "deep");
    CFileIdentity identity;
    ASSERT_TRUE(FileIdentityOf(strFile, identity));
    EXPECT_EQ(identity.nSize, 4);
    EXPECT_EQ(CopyFileNoReplace(strFile, strFolder + "\\copy.txt"), 0);
    EXPECT_EQ(ReadAll(strFolder + "\\copy.txt"), "deep");
    // A second copy onto the name that now exists must report EEXIST instead of replacing it.
    EXPECT_EQ(CopyFileNoReplace(strFile, strFolder + "\\copy.txt"), EEXIST);
    EXPECT_EQ(MoveFileNoReplace(strFolder + "\\copy.txt", dir / "moved.txt"), 0);
    EXPECT_EQ(ReadAll(dir / "moved.txt"), "deep");
    // The move back lands on an existing file, so it must report EEXIST and leave the original as
    // it was.
    EXPECT_EQ(MoveFileNoReplace(dir / "moved.txt", strFile), EEXIST);
    EXPECT_EQ(ReadAll(strFile), "deep");
}

TEST(WindowsNames, NamesThatDifferOnlyInCaseNameOneFile) {
    const CTempDir dir;
    const std::string strFile = dir.WriteFile("Report.TXT", "report");
    const std::string strOther = dir.WriteFile("other.txt", "other");
    CFileIdentity original;
    ASSERT_TRUE(FileIdentityOf(strFile, original));
    for (const char* pszSpelling : {"report.txt", "REPORT.TXT", "rEpOrT.tXt"}) {
        SCOPED_TRACE(pszSpelling);
        CFileIdentity identity;
        // Every other spelling must reach the same file identity as the written name.
        ASSERT_TRUE(FileIdentityOf(dir / pszSpelling, identity));
        EXPECT_TRUE(identity.SameFileAs(original));
        // A copy to another spelling of a taken name would overwrite: it is refused.
        EXPECT_EQ(CopyFileNoReplace(strOther, dir / pszSpelling), EEXIST);
        // Moving onto that spelling and writing a new file under it are refused in the same way,
        // and the reads after the loop show that neither file changed.
        EXPECT_EQ(MoveFileNoReplace(strOther, dir / pszSpelling), EEXIST);
        EXPECT_EQ(WriteNewFile(dir / pszSpelling, "replaced"), EEXIST);
    }
    EXPECT_EQ(ReadAll(strFile), "report");
    EXPECT_EQ(ReadAll(strOther), "other");
}

TEST(WindowsFiles, ReadOnlyFileIsReadAndListedButNotRemoved) {
    const CTempDir dir;
    const std::string strFile = dir.WriteFile("kept.txt", "kept");
    // Set through the wide long form of the path, and cleared again on the last line after the
    // checks.
    ASSERT_TRUE(SetReadOnlyAttribute(LongForm(strFile), true));
    EXPECT_EQ(ReadAll(strFile), "kept");
    std::vector<CFolderEntry> entries;
    // The listing goes through a descriptor opened on the folder. The file must appear there as a
    // plain file despite its attribute.
    CFileDescriptor folder = OpenWalkRoot(dir.Path());
    ASSERT_TRUE(folder);
    ASSERT_TRUE(ReadFolderEntries(folder.Get(), entries));
    bool bListed = false;
    for (const CFolderEntry& entry : entries)
        bListed |= entry.strName == "kept.txt" && entry.kind == EEntryKind::File;
    EXPECT_TRUE(bListed);
    // Removal is refused with EACCES, and the read that follows shows the content unchanged.
    EXPECT_EQ(DeleteFileAt(strFile), EACCES);
    EXPECT_EQ(ReadAll(strFile), "kept");
    EXPECT_TRUE(SetReadOnlyAttribute(LongForm(strFile), false));
}
