// The byte-by-byte method against an independent duplicate finder on a generated tree.
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first executable of that name on PATH, or "" when there is none.
std::string FindOnPath(const std::string& strName) {
    const char* pszPath = std::getenv("PATH");
    std::string_view rest = pszPath ? pszPath : "";
    while (true) {
        const std::size_t nColon = rest.find(':');
        const std::string_view folder = rest.substr(0, nColon);
        // An empty entry stands for the working folder.
        const std::string strCandidate =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + strName;
        struct stat st {};
        if (stat(strCandidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(strCandidate.c_str(), X_OK) == 0)
            return strCandidate;
        if (nColon == std::string_view::npos)
            return {};
        rest.remove_prefix(nColon + 1);
    }
}

// Whether the tests run under CI, which installs every oracle (scripts/deps): there a missing
// oracle is a broken set-up, not a reason to compare nothing.
bool RunsUnderCi() {
    const char* pszCi = std::getenv("CI");
    if (!pszCi)
        return false;
    const std::string_view ci = pszCi;
    return !ci.empty() && ci != "0" && ci != "false";
}

// The tests compare against fdupes and jdupes, found on PATH. Without them the comparison
// fails under CI and is skipped, with the reason, elsewhere.
class FdupesOracle : public testing::Test {
protected:
    void SetUp() override {
        m_strFdupes = FindOnPath("fdupes");
        m_strJdupes = FindOnPath("jdupes");
        std::string strMissing;
        if (m_strFdupes.empty())
            strMissing = "fdupes";
        if (m_strJdupes.empty())
            strMissing += strMissing.empty() ? "jdupes" : " and jdupes";
        if (strMissing.empty())
            return;
        if (RunsUnderCi())
            FAIL() << strMissing
                   << " not found on PATH; CI installs fdupes and jdupes (scripts/deps)";
        GTEST_SKIP() << strMissing
                     << " not found on PATH (scripts/deps installs fdupes and jdupes)";
    }

    std::string m_strFdupes;
    std::string m_strJdupes;
};

// A tree three levels deep whose files draw their contents from a small pool, so that
// duplicates sit in the same folder, in sibling folders and at different depths. The pool
// holds same-size families that differ in the first, a middle or the last byte, and files
// larger than one mapping window. No empty files: the oracle is asked to leave them out.
void MakeGeneratedTree(const CTempDir& dir) {
    std::mt19937 random(20261211);
    std::vector<std::string> pool;
    for (const std::size_t nSize : {1u, 7u, 4096u, 4097u, 300000u}) {
        std::string strBase(nSize, '\0');
        for (char& ch : strBase)
            ch = static_cast<char>(random() & 0xFF);
        pool.push_back(strBase);
        for (const std::size_t nAt : {std::size_t{0}, nSize / 2, nSize - 1}) {
            std::string strVariant = strBase;
            strVariant[nAt] = static_cast<char>(strVariant[nAt] ^ 0x5A);
            pool.push_back(strVariant);
        }
    }
    const char* const folders[] = {"", "a/", "a/b/", "a/b/c/", "d/", "d/e/"};
    for (int i = 0; i < 90; ++i) {
        const std::string strFolder = folders[random() % std::size(folders)];
        dir.WriteFile(strFolder + std::string("f") + std::to_string(i),
                      pool[random() % pool.size()]);
    }
}

TEST_F(FdupesOracle, BytesMethodFindsTheSameGroups) {
    CTempDir dir;
    MakeGeneratedTree(dir);

    const CChildResult oracle = RunChild({m_strFdupes, "-r", "-n", dir.Path()});
    ASSERT_EQ(oracle.nStatus, 0) << oracle.strErr;
    const CChildResult ours = RunCliBinary({"-r", "-m", "bytes", dir.Path()});
    ASSERT_EQ(ours.nStatus, 0) << ours.strErr;

    const GroupSet expected = AsGroupSet(ParseTextGroups(oracle.strOut));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(AsGroupSet(ParseTextGroups(ours.strOut)), expected);
}

// Groups with the size line -S writes before each: "N bytes each:" or "1 byte each:".
std::set<std::pair<std::string, std::set<std::string>>> SizedGroups(const std::string& strOut) {
    std::set<std::pair<std::string, std::set<std::string>>> groups;
    for (const std::vector<std::string>& group : ParseTextGroups(strOut)) {
        EXPECT_GE(group.size(), 3u);
        if (group.size() < 3)
            continue;
        groups.insert({group.front(), std::set<std::string>(group.begin() + 1, group.end())});
    }
    return groups;
}

// What is left under a folder, as each file's bytes with how many inodes hold them, and the
// number of names each inode has: two cleanups agree when these agree.
std::map<std::string, std::pair<int, int>> LeftContents(const std::string& strRoot) {
    std::map<std::string, std::pair<int, int>> left;
    std::map<ino_t, bool> seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(strRoot)) {
        struct stat st {};
        if (lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        auto& [nInodes, nNames] = left[ReadFileBytes(entry.path().string())];
        if (!seen[st.st_ino]) {
            seen[st.st_ino] = true;
            ++nInodes;
        }
        ++nNames;
    }
    return left;
}

TEST_F(FdupesOracle, OutputOptionsFollowTheirConventions) {
    CTempDir dir;
    MakeGeneratedTree(dir);
    dir.WriteFile(".hidden/f", "hidden");
    dir.WriteFile("a/.dot", "hidden");
    dir.WriteFile("a/shown", "hidden");
    dir.WriteFile("d/.f1", std::string(1, 'z'));

    // The default method is the byte comparison fdupes makes.
    const CChildResult plain = RunCliBinary({"-r", dir.Path()});
    ASSERT_EQ(plain.nStatus, 0) << plain.strErr;
    const CChildResult fdupes = RunChild({m_strFdupes, "-r", "-n", dir.Path()});
    EXPECT_EQ(AsGroupSet(ParseTextGroups(plain.strOut)),
              AsGroupSet(ParseTextGroups(fdupes.strOut)));

    // -A: names beginning with a dot left out, as fdupes -A does.
    const CChildResult noHidden = RunCliBinary({"-rA", dir.Path()});
    const CChildResult fdupesNoHidden = RunChild({m_strFdupes, "-rA", "-n", dir.Path()});
    EXPECT_EQ(AsGroupSet(ParseTextGroups(noHidden.strOut)),
              AsGroupSet(ParseTextGroups(fdupesNoHidden.strOut)));
    EXPECT_NE(AsGroupSet(ParseTextGroups(noHidden.strOut)),
              AsGroupSet(ParseTextGroups(plain.strOut)));

    // -S: the size line of fdupes -S before each group.
    const CChildResult sized = RunCliBinary({"-rS", dir.Path()});
    const CChildResult fdupesSized = RunChild({m_strFdupes, "-rS", "-n", dir.Path()});
    EXPECT_EQ(SizedGroups(sized.strOut), SizedGroups(fdupesSized.strOut));

    // -0: the layout of jdupes -0 (a NUL after each path, one more after each group).
    const CChildResult nul = RunCliBinary({"-r0", dir.Path()});
    const CChildResult jdupesNul = RunChild({m_strJdupes, "-r0", "-q", dir.Path()});
    ASSERT_EQ(jdupesNul.nStatus, 0) << jdupesNul.strErr;
    EXPECT_EQ(AsGroupSet(ParseNulGroups(nul.strOut)), AsGroupSet(ParseNulGroups(jdupesNul.strOut)));
}

TEST_F(FdupesOracle, CleanupsLeaveWhatThePeersLeave) {
    struct Case {
        const char* pszWhat;
        std::vector<std::string> ours;
        std::vector<std::string> peer;
    };
    // Each peer run is given the folder last.
    const Case cases[] = {
        {"delete keeps one copy of each content, as fdupes -dN",
         {"--delete"},
         {m_strFdupes, "-r", "-n", "-d", "-N"}},
        {"link leaves one inode per content, as jdupes -L",
         {"--link"},
         {m_strJdupes, "-r", "-q", "-L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTempDir oursDir;
        CTempDir peerDir;
        MakeGeneratedTree(oursDir);
        MakeGeneratedTree(peerDir);
        std::vector<std::string> args = {"-r"};
        args.insert(args.end(), c.ours.begin(), c.ours.end());
        args.push_back(oursDir.Path());
        const CChildResult ours = RunCliBinary(args);
        ASSERT_EQ(ours.nStatus, 0) << ours.strErr;
        std::vector<std::string> peerArgs = c.peer;
        peerArgs.push_back(peerDir.Path());
        const CChildResult peer = RunChild(peerArgs);
        ASSERT_EQ(peer.nStatus, 0) << peer.strErr;
        const auto left = LeftContents(oursDir.Path());
        EXPECT_EQ(left, LeftContents(peerDir.Path()));
        for (const auto& [strContent, counts] : left)
            EXPECT_EQ(counts.first, 1) << "more than one copy left of a content";
    }
}

} // namespace
