// The window's Quick search: off whenever the dialog opens, locked during a search like the
// other inputs, and building the very tree the ordinary search builds, for every method.
#include "engine/CompareMethod.h"
#include "res/ResourceIds.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"

#include <QCheckBox>
#include <QTest>
#include <string>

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
    // Runs one search with the method's button and the Quick search box as given; returns the
    // groups of the tree it leaves.
    std::set<std::vector<std::string>> Search(int nButton, bool bQuick) {
        CBoxRecorder boxes;
        SetFolderText(*m_pDlg, m_dir.Path());
        GetDlgItemAs<QCheckBox>(*m_pDlg, IDC_SUBFOLDERS)->setChecked(true);
        Quick()->setChecked(bQuick);
        Click(*m_pDlg, nButton);
        Click(*m_pDlg, IDC_START);
        EXPECT_FALSE(Quick()->isEnabled());
        EXPECT_TRUE(WaitUntil([&] { return !m_pDlg->IsSearching(); }));
        EXPECT_TRUE(Quick()->isEnabled());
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

} // namespace
