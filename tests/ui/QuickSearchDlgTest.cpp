// The window's Quick search: off whenever the dialog opens, locked during a search like the
// other inputs, and building the very tree the ordinary search builds, for every method.
#include "cache/DigestCache.h"
#include "engine/CompareMethod.h"
#include "res/ResourceIds.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"

#include <QCheckBox>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class QuickSearchDlgTest : public CShownDialogTest {
protected:
    void SetUp() override {
        CShownDialogTest::SetUp();
        for (int i = 0; i < 40; ++i) {
            m_dir.WriteFile("a/n" + std::to_string(i % 15), "text " + std::to_string(i % 11));
            m_dir.WriteFile("b/n" + std::to_string(i % 13), "text " + std::to_string(i % 6));
            m_dir.WriteFile("c/e" + std::to_string(i),
                            std::string(static_cast<std::size_t>(i % 3), 'e'));
        }
    }

    QCheckBox* Quick() { return GetDlgItemAs<QCheckBox>(*m_pDlg, IDC_QUICK_SEARCH); }
    QCheckBox* Cache() { return GetDlgItemAs<QCheckBox>(*m_pDlg, IDC_DIGEST_CACHE); }
    // Runs one search with the method's button and the Quick search and digest cache boxes as
    // given; returns the groups of the tree it leaves.
    std::set<std::vector<std::string>> Search(int nButton, bool bQuick, bool bCache = false) {
        CBoxRecorder boxes;
        SetFolderText(*m_pDlg, m_dir.Path());
        GetDlgItemAs<QCheckBox>(*m_pDlg, IDC_SUBFOLDERS)->setChecked(true);
        Quick()->setChecked(bQuick);
        Cache()->setChecked(bCache);
        Click(*m_pDlg, nButton);
        Click(*m_pDlg, IDC_START);
        EXPECT_FALSE(Quick()->isEnabled());
        EXPECT_FALSE(Cache()->isEnabled());
        EXPECT_TRUE(WaitUntil([&] { return !m_pDlg->IsSearching(); }));
        EXPECT_TRUE(Quick()->isEnabled());
        EXPECT_TRUE(Cache()->isEnabled());
        EXPECT_EQ(boxes.Texts().back(),
                  "Total Duplicate files: " + std::to_string(m_pDlg->DuplicateCount()));
        return TreeGroups(*m_pDlg);
    }

    CTempDir m_dir;
};

TEST_F(QuickSearchDlgTest, OffWhenTheDialogOpensWithATooltip) {
    EXPECT_FALSE(Quick()->isChecked());
    EXPECT_TRUE(Quick()->isEnabled());
    EXPECT_FALSE(Quick()->toolTip().isEmpty());
    EXPECT_EQ(Quick()->text().toStdString(), "Quick search");
}

TEST_F(QuickSearchDlgTest, BuildsTheSameTreeAsTheOrdinarySearchForEveryMethod) {
    for (const int nButton : {IDC_BY_NAME, IDC_BY_CRC, IDC_BY_BYTES, IDC_BY_MD5}) {
        SCOPED_TRACE(nButton);
        const auto ordinary = Search(nButton, false);
        const auto quick = Search(nButton, true);
        EXPECT_FALSE(ordinary.empty());
        EXPECT_EQ(quick, ordinary);
    }
}

// The digest cache box, ticked when the dialog opens: Quick search with the cache (filled by a
// first search, used by a second) builds the tree it builds without it.
TEST_F(QuickSearchDlgTest, BuildsTheSameTreeWithAndWithoutTheDigestCache) {
    EXPECT_TRUE(Cache()->isChecked());
    EXPECT_FALSE(Cache()->toolTip().isEmpty());
    CTempDir cacheHome;
    const char* pszOld = std::getenv("XDG_CACHE_HOME");
    const std::string strOld = pszOld ? pszOld : "";
    setenv("XDG_CACHE_HOME", cacheHome.Path().c_str(), 1);
    // Files changed within the settle time are not stored: wait it out, so that the cache is
    // used.
    std::this_thread::sleep_for(std::chrono::nanoseconds(CDigestCache::SETTLE_NS) +
                                std::chrono::milliseconds(200));
    for (const int nButton : {IDC_BY_CRC, IDC_BY_BYTES, IDC_BY_MD5}) {
        SCOPED_TRACE(nButton);
        const auto without = Search(nButton, true, false);
        EXPECT_FALSE(without.empty());
        EXPECT_EQ(Search(nButton, true, true), without);
        EXPECT_EQ(Search(nButton, true, true), without);
    }
    const bool bMade = access((cacheHome / "twinsift/digests.sqlite").c_str(), F_OK) == 0;
    if (pszOld)
        setenv("XDG_CACHE_HOME", strOld.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
    EXPECT_TRUE(bMade);
}

} // namespace
