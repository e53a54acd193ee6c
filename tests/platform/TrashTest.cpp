#include "platform/Trash.h"

#include "platform/ResolvedPath.h"
#include "tests/support/TempDir.h"
#include "tests/support/TmpfsMount.h"

#include <climits>
#include <ctime>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& strPath) {
    struct stat st {};
    return lstat(strPath.c_str(), &st) == 0;
}

int Trash(const std::string& strPath, const std::string& strHomeTrash, CTrashedFile& trashed) {
    CResolvedPath resolved;
    if (const int nError = resolved.Resolve(strPath))
        return nError;
    return TrashEntry(resolved, strPath, strHomeTrash, &trashed);
}

std::string InfoOf(const CTrashedFile& trashed) {
    return ReadFileBytes(trashed.strTrashFolder + "/info/" + trashed.strTrashedName + ".trashinfo");
}

// The Path value of an info file, or "" when the file does not have the expected form.
std::string RecordedPath(const std::string& strInfo) {
    static const std::regex form(
        "\\[Trash "
        "Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    return std::regex_match(strInfo, match, form) ? match[1].str() : std::string();
}

// Whether a path holds only letters, digits and "-_./", bytes the Path key keeps as they are,
// so that an expected Path value can be written as the path followed by the escaped rest.
bool IsPlainPath(const std::string& strPath) {
    for (const char ch : strPath) {
        const bool bPlain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                            (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.' ||
                            ch == '/';
        if (!bPlain)
            return false;
    }
    return true;
}

// Makes a folder the working folder for as long as it lives.
class CWorkingFolder {
public:
    explicit CWorkingFolder(const std::string& strFolder) {
        char szOld[PATH_MAX];
        m_bChanged = getcwd(szOld, sizeof szOld) != nullptr && chdir(strFolder.c_str()) == 0;
        if (m_bChanged)
            m_strOld = szOld;
    }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;
    ~CWorkingFolder() {
        if (m_bChanged && chdir(m_strOld.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << m_strOld;
    }
    bool IsChanged() const { return m_bChanged; }

private:
    std::string m_strOld;
    bool m_bChanged = false;
};

TEST(Trash, EscapesPathBytesAsUrlsDo) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/u/plain-name_1.txt", "/home/u/plain-name_1.txt"},
        {"/a b/c%d", "/a%20b/c%25d"},
        {"/x/caf\xc3\xa9", "/x/caf%C3%A9"},
        {"/x/\xff\n\t#?&=+", "/x/%FF%0A%09%23%3F%26%3D%2B"},
        {"rel/!~*'()", "rel/!~*'()"},
    };
    for (const auto& [strIn, strOut] : cases)
        EXPECT_EQ(EscapeTrashPath(strIn), strOut) << strIn;
}

TEST(Trash, HomeTrashRecordsTheAbsolutePathAndTime) {
    CTempDir dir;
    const std::string strFile = dir.WriteFile("docs/a b%.txt", "content");
    const std::string strHome = dir / "data/Trash";
    const std::time_t before = std::time(nullptr);
    CTrashedFile trashed;
    ASSERT_EQ(Trash(strFile, strHome, trashed), 0);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(trashed.strTrashFolder, strHome);
    EXPECT_EQ(trashed.strTrashedName, "a b%.txt");
    EXPECT_FALSE(Exists(strFile));
    EXPECT_EQ(ReadFileBytes(strHome + "/files/a b%.txt"), "content");
    const std::string strInfo = InfoOf(trashed);
    ASSERT_TRUE(IsPlainPath(dir.Path())) << dir.Path();
    EXPECT_EQ(RecordedPath(strInfo), dir.Path() + "/docs/a%20b%25.txt") << strInfo;
    // The deletion date is local time, between the moments before and after.
    std::tm tm{};
    ASSERT_NE(
        strptime(strInfo.c_str() + strInfo.find("DeletionDate=") + 13, "%Y-%m-%dT%H:%M:%S", &tm),
        nullptr);
    tm.tm_isdst = -1;
    const std::time_t recorded = std::mktime(&tm);
    EXPECT_GE(recorded, before);
    EXPECT_LE(recorded, after);
    // The trash folders are the user's alone.
    struct stat st {};
    ASSERT_EQ(stat((strHome + "/info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The Path key holds the path the file was named by, made absolute against the working folder
// when relative, its "." and ".." components taken away by the letter (the path was resolved
// without following links, so "a/.." is where "a" stands), and its bytes escaped.
TEST(Trash, RecordsThePathMadeAbsoluteAndEscaped) {
    struct Case {
        // The working folder, and the file written for the case, relative to the test folder.
        const char* pszWorking;
        const char* pszFile;
        // The path the file is trashed by: relative to the working folder, or, where
        // bUnderTest is set, relative to the test folder and given as an absolute path.
        const char* pszGiven;
        bool bUnderTest;
        // The Path value after the test folder's own path and its "/".
        const char* pszRecorded;
    };
    const Case cases[] = {
        {"", "docs/a b%.txt", "docs/a b%.txt", true, "docs/a%20b%25.txt"},
        {"", "docs/q&a=1;2", "work/sub/../../docs/q&a=1;2", true, "docs/q%26a%3D1%3B2"},
        {"", "docs/dot", "./docs/./dot", false, "docs/dot"},
        {"work", "work/caf\xc3\xa9 #1.txt", "caf\xc3\xa9 #1.txt", false,
         "work/caf%C3%A9%20%231.txt"},
        {"work", "docs/x\xff+y", "../docs/x\xff+y", false, "docs/x%FF%2By"},
        {"work", "work/sub/n\nl", "sub/./../sub//n\nl", false, "work/sub/n%0Al"},
        {"work/sub", "work/sub/t\tab,@:[]", "./t\tab,@:[]", false,
         "work/sub/t%09ab%2C%40%3A%5B%5D"},
        {"work/sub", "docs/kept~(1)!*'", "../../docs/kept~(1)!*'", false, "docs/kept~(1)!*'"},
        {"work/sub", "top\x01\x7f\"<>\\", "../../top\x01\x7f\"<>\\", false,
         "top%01%7F%22%3C%3E%5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszGiven);
        CTempDir dir;
        ASSERT_TRUE(IsPlainPath(dir.Path())) << dir.Path();
        dir.MakeDir("work/sub");
        const std::string strFile = dir.WriteFile(c.pszFile, "content");
        const std::string strHome = dir / "data/Trash";
        const std::string strGiven = c.bUnderTest ? dir / c.pszGiven : std::string(c.pszGiven);
        CWorkingFolder working(dir / c.pszWorking);
        ASSERT_TRUE(working.IsChanged());
        CTrashedFile trashed;
        ASSERT_EQ(Trash(strGiven, strHome, trashed), 0);
        EXPECT_EQ(trashed.strTrashFolder, strHome);
        EXPECT_FALSE(Exists(strFile));
        const std::string strInfo = InfoOf(trashed);
        EXPECT_EQ(RecordedPath(strInfo), dir.Path() + "/" + c.pszRecorded) << strInfo;
    }
}

TEST(Trash, NameClashesGetANumberAndNothingIsOverwritten) {
    CTempDir dir;
    ASSERT_TRUE(IsPlainPath(dir.Path())) << dir.Path();
    const std::string strHome = dir / "Trash";
    // Someone else's entry in progress (an info file without its file) and a file left without
    // its info: both names are taken.
    dir.WriteFile("Trash/info/report.2.txt.trashinfo", "other");
    dir.WriteFile("Trash/files/report.3.txt", "stale");
    struct Case {
        std::string strRelative;
        const char* pszTrashedName;
    };
    const Case cases[] = {
        {"one/report.txt", "report.txt"},
        {"two/report.txt", "report.4.txt"},
        {"three/report.txt", "report.5.txt"},
        {"one/.hidden", ".hidden"},
        {"two/.hidden", ".hidden.2"},
        {"one/noext", "noext"},
        {"two/noext", "noext.2"},
    };
    for (const Case& c : cases) {
        const std::string strFile = dir.WriteFile(c.strRelative, c.strRelative);
        CTrashedFile trashed;
        ASSERT_EQ(Trash(strFile, strHome, trashed), 0) << c.strRelative;
        EXPECT_EQ(trashed.strTrashedName, c.pszTrashedName);
        EXPECT_EQ(ReadFileBytes(strHome + "/files/" + c.pszTrashedName), c.strRelative);
        // Each path holds plain bytes only: recorded as it is.
        EXPECT_EQ(RecordedPath(InfoOf(trashed)), dir.Path() + "/" + c.strRelative);
    }
    EXPECT_EQ(ReadFileBytes(strHome + "/info/report.2.txt.trashinfo"), "other");
    EXPECT_EQ(ReadFileBytes(strHome + "/files/report.3.txt"), "stale");
    EXPECT_FALSE(Exists(strHome + "/info/report.3.txt.trashinfo"));
}

TEST(Trash, LongNamesStillFitWithTheirInfoSuffix) {
    CTempDir dir;
    const std::string strName = std::string(240, 'n') + ".txt";
    const std::string strHome = dir / "Trash";
    ASSERT_TRUE(IsPlainPath(dir.Path())) << dir.Path();
    for (const char* pszFolder : {"a", "b"}) {
        const std::string strFile = dir.WriteFile(std::string(pszFolder) + "/" + strName, "x");
        CTrashedFile trashed;
        ASSERT_EQ(Trash(strFile, strHome, trashed), 0);
        EXPECT_LE(trashed.strTrashedName.size() + 10, 255u);
        EXPECT_EQ(trashed.strTrashedName.substr(trashed.strTrashedName.size() - 4), ".txt");
        EXPECT_EQ(RecordedPath(InfoOf(trashed)), strFile);
    }
}

// A file on another file system goes to the trash at the top of that file system, and the
// path it records is relative to there.
TEST(Trash, SecondFileSystemUsesItsTopFolderTrash) {
    const std::string strUid = std::to_string(geteuid());
    enum class EShared { None, Sticky, NotSticky, Link };
    struct Case {
        EShared shared;
        std::string strExpectedFolder;
        // The working folder within the mount and the file's path from there; null: the file
        // is named by its absolute path.
        const char* pszWorking;
        const char* pszGiven;
    };
    const Case cases[] = {
        {EShared::None, ".Trash-" + strUid, nullptr, nullptr},
        {EShared::None, ".Trash-" + strUid, "sub", "../sub/./data file.bin"},
        {EShared::Sticky, ".Trash/" + strUid, nullptr, nullptr},
        {EShared::Sticky, ".Trash/" + strUid, "sub", "data file.bin"},
        {EShared::NotSticky, ".Trash-" + strUid, nullptr, nullptr},
        {EShared::Link, ".Trash-" + strUid, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszGiven ? c.pszGiven : c.strExpectedFolder.c_str());
        CTempDir home;
        CTmpfsMount mount;
        if (!mount.IsMounted())
            GTEST_SKIP() << mount.SkipReason();
        const std::string strTop = mount.Path();
        if (c.shared == EShared::Sticky || c.shared == EShared::NotSticky) {
            ASSERT_EQ(mkdir((strTop + "/.Trash").c_str(), 0777), 0);
            ASSERT_EQ(
                chmod((strTop + "/.Trash").c_str(), c.shared == EShared::Sticky ? 01777 : 0777), 0);
        } else if (c.shared == EShared::Link) {
            ASSERT_EQ(mkdir((strTop + "/elsewhere").c_str(), 01777), 0);
            ASSERT_EQ(chmod((strTop + "/elsewhere").c_str(), 01777), 0);
            ASSERT_EQ(symlink("elsewhere", (strTop + "/.Trash").c_str()), 0);
        }
        ASSERT_EQ(mkdir((strTop + "/sub").c_str(), 0755), 0);
        const std::string strFile = strTop + "/sub/data file.bin";
        FILE* pFile = fopen(strFile.c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        fputs("payload", pFile);
        fclose(pFile);
        CTrashedFile trashed;
        if (c.pszWorking) {
            CWorkingFolder working(strTop + "/" + c.pszWorking);
            ASSERT_TRUE(working.IsChanged());
            ASSERT_EQ(Trash(c.pszGiven, home / "Trash", trashed), 0);
        } else {
            ASSERT_EQ(Trash(strFile, home / "Trash", trashed), 0);
        }
        EXPECT_EQ(trashed.strTrashFolder, strTop + "/" + c.strExpectedFolder);
        EXPECT_EQ(ReadFileBytes(trashed.strTrashFolder + "/files/data file.bin"), "payload");
        EXPECT_EQ(RecordedPath(InfoOf(trashed)), "sub/data%20file.bin");
        EXPECT_FALSE(Exists(strFile));
        EXPECT_FALSE(Exists(home / "Trash"));
        if (c.shared == EShared::Link) {
            EXPECT_FALSE(Exists(strTop + "/elsewhere/" + strUid));
        }
    }
}

} // namespace
