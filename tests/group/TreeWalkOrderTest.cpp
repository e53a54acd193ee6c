// The walk reads folders on several threads, starting more as folders wait; whatever thread
// reads which folder, the files come in the one walk order: each folder's entries in byte
// order of their names, a subfolder's files where the subfolder is met.
#include "group/TreeWalk.h"
#include "platform/PathSeparator.h"
#include "tests/support/NumberedName.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The walk order, listed by the test itself one folder at a time.
void ListInWalkOrder(const std::string& strFolder, std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(strFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& strName : names) {
        const std::string strPath = JoinPath(strFolder, strName);
        const auto status = std::filesystem::symlink_status(strPath);
        if (std::filesystem::is_directory(status))
            ListInWalkOrder(strPath, paths);
        else if (std::filesystem::is_regular_file(status))
            paths.push_back(strPath);
    }
}

TEST(TreeWalkOrder, ManyFoldersOnManyThreadsComeInWalkOrder) {
    CTempDir dir;
    // 8 folders of 8 of 4, each level with files before, between and after its folders by
    // name, and names whose byte order differs from their numeric order.
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            for (int c = 0; c < 4; ++c) {
                const std::string strLeaf = NumberedName("d", a * 5) + "/" +
                                            NumberedName("e", b * 3) + "/" + NumberedName("f", c);
                dir.WriteFile(strLeaf + "/x", "x");
                dir.WriteFile(strLeaf + "/a" + std::to_string(c), "a");
            }
    for (const char* pszName : {"a", "d1", "d9", "z", "e/x"})
        dir.WriteFile(std::string(pszName) + "_file", pszName);
    std::vector<std::string> expected;
    ListInWalkOrder(dir.Path(), expected);
    ASSERT_GT(expected.size(), 500u);

    // Several walks, as different threads may read different folders each time.
    for (int nRun = 0; nRun < 3; ++nRun) {
        SCOPED_TRACE(nRun);
        std::atomic<bool> bStop{false};
        std::atomic<std::int64_t> nListed{0};
        CWalkedFiles files;
        WalkTree(dir.Path(), true, bStop, nListed, files);
        std::vector<std::string> walked;
        for (std::size_t i = 0; i < files.size(); ++i)
            walked.push_back(files.Path(i));
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(nListed.load(), static_cast<std::int64_t>(expected.size()));
    }
}

} // namespace
