/*
 * Tests CDuplicateGroups, which gathers reported duplicate pairs into groups keyed by the
 * representative path. It also tests the writers that print those groups as text blocks or as a
 * JSON document, which is read back through ParseJson. Groups keep the order in which each
 * representative was first reported, and each group keeps its duplicates in report order. Optional
 * file identities let a group tell which of its paths name one file. The last test builds a folder
 * tree deeper than PATH_MAX to check that CurrentFileSize still reaches files there.
 */
#include "group/GroupOutput.h"

#include "group/DuplicateGroups.h"
#include "platform/FileDescriptor.h"
#include "tests/cli/ChildProcess.h"
#include "tests/cli/JsonReader.h"
#include "tests/support/TempDir.h"

#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Groups as reported: a, then b, the first report for each creating its group.
CDuplicateGroups SampleGroups() {
    CDuplicateGroups groups;
    groups.OnDuplicateFound("/t/a", "/t/x/a");
    groups.OnDuplicateFound("/t/b", "/t/x/b");
    // A second report for /t/a joins its existing group instead of opening a new one, so four
    // reports make three groups.
    groups.OnDuplicateFound("/t/a", "/t/y/a");
    // This byte is not UTF-8, so the text writer must pass it through and the JSON writer must
    // encode it.
    groups.OnDuplicateFound("/t/\xFF", "/t/x/\xFF");
    return groups;
}

TEST(DuplicateGroups, GroupsInCreationOrderDuplicatesInReportOrder) {
    const CDuplicateGroups groups = SampleGroups();
    ASSERT_EQ(groups.Groups().size(), 3u);
    EXPECT_EQ(groups.Groups()[0].strRepresentative, "/t/a");
    EXPECT_EQ(groups.Groups()[0].duplicates, (std::vector<CString>{"/t/x/a", "/t/y/a"}));
    EXPECT_EQ(groups.Groups()[1].strRepresentative, "/t/b");
    EXPECT_EQ(groups.Groups()[2].strRepresentative, "/t/\xFF");
    // The count is of duplicates, not groups: 2 for /t/a plus 1 each for /t/b and the last group
    // gives 4.
    EXPECT_EQ(groups.DuplicateCount(), 4u);
}

TEST(DuplicateGroups, ClearForgetsEverything) {
    CDuplicateGroups groups = SampleGroups();
    groups.Clear();
    EXPECT_TRUE(groups.Groups().empty());
    EXPECT_EQ(groups.DuplicateCount(), 0u);
    // A representative seen before the reset starts a new group afterwards.
    groups.OnDuplicateFound("/t/b", "/t/z/b");
    ASSERT_EQ(groups.Groups().size(), 1u);
    EXPECT_EQ(groups.Groups()[0].duplicates.size(), 1u);
}

TEST(GroupOutput, TextBlocksWithRawBytes) {
    std::ostringstream out;
    WriteGroupsText(out, SampleGroups());
    // Each group is its representative, then its duplicates one per line, then an empty line that
    // closes the group; the \xFF byte is written unchanged.
    EXPECT_EQ(out.str(), "/t/a\n/t/x/a\n/t/y/a\n\n"
                         "/t/b\n/t/x/b\n\n"
                         "/t/\xFF\n/t/x/\xFF\n\n");
    std::ostringstream empty;
    // With no groups nothing is written, not even an empty line.
    WriteGroupsText(empty, CDuplicateGroups());
    EXPECT_EQ(empty.str(), "");
}

TEST(GroupOutput, JsonDocumentReadsBack) {
    const std::map<CString, std::int64_t> sizes = {{"/t/a", 12}, {"/t/\xFF", 0}};
    // Gives a size only for paths in the map, so /t/b gets none and the writer has to report that.
    auto fnSize = [&sizes](const CString& strPath) -> std::optional<std::int64_t> {
        const auto it = sizes.find(strPath);
        if (it == sizes.end())
            return std::nullopt;
        return it->second;
    };
    std::ostringstream out;
    // The summary fields come out as folder, recursive, method and interrupted; the method value 2
    // is written as "bytes".
    WriteGroupsJson(out, CSearchSummary{"/t", true, 2, false}, SampleGroups(), fnSize);

    const CJsonValue doc = ParseJson(out.str());
    EXPECT_EQ(doc["folder"].strValue, "/t");
    EXPECT_TRUE(doc["recursive"].bValue);
    EXPECT_EQ(doc["method"].strValue, "bytes");
    EXPECT_EQ(doc["interrupted"].kind, CJsonValue::EKind::Bool);
    EXPECT_FALSE(doc["interrupted"].bValue);
    EXPECT_EQ(doc["duplicates"].nValue, 4);
    const auto& groups = doc["groups"].items;
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0]["size"].nValue, 12);
    // files lists the representative first and then the duplicates, so group /t/a has 3 entries.
    ASSERT_EQ(groups[0]["files"].items.size(), 3u);
    EXPECT_EQ(groups[0]["files"].items[0].strValue, "/t/a");
    EXPECT_EQ(groups[0]["files"].items[2].strValue, "/t/y/a");
    // A size that cannot be had is null, not a made-up number.
    EXPECT_EQ(groups[1]["size"].kind, CJsonValue::EKind::Null);
    // A size of 0 is a real value and stays a number, unlike the missing size of /t/b.
    EXPECT_EQ(groups[2]["size"].nValue, 0);
    // The duplicate path is not UTF-8, so it is written as an object whose hex member holds the
    // path's bytes.
    EXPECT_EQ(groups[2]["files"].items[1]["hex"].strValue, "2f742f782fff");
}

TEST(GroupOutput, JsonWithoutGroups) {
    std::ostringstream out;
    // No size function is passed here; the folder is not valid UTF-8 and is hex-encoded like any
    // path.
    WriteGroupsJson(out, CSearchSummary{"/\xFE", false, 0, true}, CDuplicateGroups());
    const CJsonValue doc = ParseJson(out.str());
    EXPECT_EQ(doc["folder"]["hex"].strValue, "2ffe");
    EXPECT_EQ(doc["method"].strValue, "name");
    EXPECT_TRUE(doc["interrupted"].bValue);
    EXPECT_EQ(doc["duplicates"].nValue, 0);
    // An empty result still writes groups as an empty array rather than leaving the member out.
    EXPECT_EQ(doc["groups"].kind, CJsonValue::EKind::Array);
    EXPECT_TRUE(doc["groups"].items.empty());
}

} // namespace

namespace {

// Which paths of a group are the same file: the identities reported with the paths, by
// device and inode; unknown identities match nothing.
TEST(DuplicateGroups, SameFilePositionsNameTheFirstPathOfEachFile) {
    // Only the first two fields decide identity: fileALater differs from fileA in the last two and
    // still counts as the same file.
    const CFileIdentity fileA{1, 10, 5, 0};
    const CFileIdentity fileB{1, 11, 5, 0};
    // Same inode on another device: another file.
    const CFileIdentity otherDevice{2, 10, 5, 0};
    // Same file, changed since: still the same file.
    const CFileIdentity fileALater{1, 10, 6, 7};
    struct Case {
        const char* pszWhat;
        CFileIdentity idRepresentative;
        std::vector<CFileIdentity> duplicateIds;
        std::vector<int> expected;
    };
    // expected has one entry per path, with the representative at 0: -1 for the first path of its
    // file, otherwise the position of that first path. In the last case the fileB duplicates at 1,
    // 2 and 3 give -1, 1, 1, and fileA at 0 matches none of them.
    const Case cases[] = {
        {"no identities", {}, {{}, {}}, {-1, -1, -1}},
        {"all different", fileA, {fileB, otherDevice}, {-1, -1, -1}},
        {"a link of the first", fileA, {fileB, fileALater}, {-1, -1, 0}},
        {"a link of a duplicate", fileA, {fileB, fileB, fileB}, {-1, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CDuplicateGroups groups;
        // Every duplicate is reported against the same representative, so all paths land in one
        // group.
        for (std::size_t i = 0; i < c.duplicateIds.size(); ++i)
            groups.OnDuplicateFound("/rep", "/dup" + std::to_string(i), c.idRepresentative,
                                    c.duplicateIds[i]);
        ASSERT_EQ(groups.Groups().size(), 1u);
        EXPECT_EQ(groups.Groups()[0].SameFilePositions(), c.expected);
    }
}

TEST(GroupOutput, TextMarksOtherPathsOfOneFile) {
    CDuplicateGroups groups;
    const CFileIdentity fileA{1, 10, 5, 0};
    groups.OnDuplicateFound("/t/a", "/t/link-of-a", fileA, fileA);
    groups.OnDuplicateFound("/t/a", "/t/copy-of-a", fileA, CFileIdentity{1, 11, 5, 0});
    std::ostringstream out;
    WriteGroupsText(out, groups);
    // The path whose identity equals the representative's gets an "= " prefix; the copy with
    // another inode is printed plain.
    EXPECT_EQ(out.str(), "/t/a\n= /t/link-of-a\n/t/copy-of-a\n\n");
}

// Sizes of files deeper than one path call reaches are had too.
TEST(GroupOutput, CurrentFileSizeOfPathsOfAnyLength) {
    CTempDir dir;
    CFileDescriptor fd(open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string strDeep = dir.Path();
    // Each level is made and opened relative to the previous one with mkdirat and openat, because
    // the full path grows past PATH_MAX: 20 names of 250 bytes plus their separators add 5020
    // bytes.
    for (int i = 0; i < 20; ++i) {
        const std::string strName(250, 'd');
        ASSERT_EQ(mkdirat(fd.Get(), strName.c_str(), 0700), 0);
        fd = CFileDescriptor(openat(fd.Get(), strName.c_str(), O_RDONLY | O_DIRECTORY));
        strDeep += "/" + strName;
    }
    CFileDescriptor file(openat(fd.Get(), "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ASSERT_EQ(write(file.Get(), "12345", 5), 5);
    ASSERT_GT(strDeep.size(), static_cast<std::size_t>(PATH_MAX));
    struct Case {
        std::string strPath;
        std::optional<std::int64_t> nExpected;
    };
    // A missing file yields nullopt both next to the root and at the deep end.
    const Case cases[] = {
        {dir.WriteFile("near", "123"), 3},
        {strDeep + "/f", 5},
        {strDeep + "/missing", std::nullopt},
        {dir / "missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strPath.substr(c.strPath.size() - 12));
        EXPECT_EQ(CurrentFileSize(c.strPath), c.nExpected);
    }
    // Removes the deep tree with an external rm -rf while dir still exists, before its destructor
    // runs.
    RunChild({"/bin/rm", "-rf", dir / std::string(250, 'd')});
}

} // namespace
