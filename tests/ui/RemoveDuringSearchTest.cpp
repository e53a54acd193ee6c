// Files deleted from the result tree while the search still runs: the search must go on finding
// every duplicate among the files that remain, so the final tree is the one a fresh search of
// what remains builds. The deletions race the worker on purpose (some while it is paused, some
// while it runs); the comparison holds for every interleaving.
#include "engine/CompareMethod.h"
#include "res/ResourceIds.h"
#include "search/SearchEvents.h"
#include "tests/support/NumberedName.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class RemoveDuringSearchTest : public CShownDialogTest {
protected:
    void SetUp() override {
        CShownDialogTest::SetUp();
        m_pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
    }

    // Starts a search of strRoot and its subfolders by the method of button nButton, then
    // waits until the tree holds a few groups of that search: until its resets arrive the tree
    // may still hold those of the search before, and the bar counts files only once the second
    // reset has come.
    bool StartAndWaitForGroups(const std::string& strRoot, int nButton) {
        SetFolderText(*m_pDlg, strRoot);
        GetDlgItemAs<QCheckBox>(*m_pDlg, IDC_SUBFOLDERS)->setChecked(true);
        Click(*m_pDlg, nButton);
        Click(*m_pDlg, IDC_START);
        return WaitUntil([&] {
            return GetDlgItemAs<QProgressBar>(*m_pDlg, IDC_PROGRESS)->maximum() > 0 &&
                   m_pTree->topLevelItemCount() >= 5;
        });
    }

    // A fresh tree under strRoot: groups of three equal files (equal names too) spread over ten
    // folders, among files of their own; sizes vary so that the content methods' order uses
    // both size and content.
    std::string MakeTree(const std::string& strRoot) {
        for (int i = 0; i < 240; ++i) {
            const std::string strContent = "group " + std::to_string(i) + std::string(i % 7, '#');
            for (int j = 0; j < 3; ++j)
                m_dir.WriteFile(strRoot + "/d" + std::to_string((i + 3 * j) % 10) + "/g" +
                                    std::to_string(i),
                                strContent);
        }
        for (int i = 0; i < 400; ++i)
            m_dir.WriteFile(strRoot + "/d" + std::to_string(i % 10) + "/u" + std::to_string(i),
                            "unique " + std::to_string(i) + std::string(i % 5, '#'));
        return m_dir / strRoot;
    }
    // Deletes the entry through the Delete button, answering its question.
    void Delete(QTreeWidgetItem* pEntry, CBoxRecorder& boxes) {
        m_pTree->setCurrentItem(pEntry);
        boxes.PresetAnswer(IDYES);
        Click(*m_pDlg, IDC_DELETE);
        ++m_nDeleted;
    }
    // Deletes the first entry (the representative) of every group, and the last entry of
    // every third group.
    void DeleteAcrossGroups(CBoxRecorder& boxes) {
        for (int i = m_pTree->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* pGroup = m_pTree->topLevelItem(i);
            if (i % 3 == 0 && pGroup->childCount() > 2)
                Delete(pGroup->child(pGroup->childCount() - 1), boxes);
            if (i < m_pTree->topLevelItemCount() && m_pTree->topLevelItem(i) == pGroup)
                Delete(pGroup->child(0), boxes);
        }
    }

    CTempDir m_dir;
    QTreeWidget* m_pTree = nullptr;
    int m_nDeleted = 0;
};

TEST_F(RemoveDuringSearchTest, FinalTreeEqualsAFreshSearchOfWhatRemains) {
    const std::pair<int, int> methods[] = {
        {IDC_BY_NAME, METHOD_NAME},
        {IDC_BY_CRC, METHOD_SIZE_CRC},
        {IDC_BY_BYTES, METHOD_BYTES},
        {IDC_BY_MD5, METHOD_MD5},
    };
    for (const auto& [nButton, nMethod] : methods) {
        SCOPED_TRACE(nMethod);
        CBoxRecorder boxes;
        const std::string strRoot = MakeTree(NumberedName("m", nMethod));
        // Paused once a few groups stand: these deletions certainly happen mid-search.
        ASSERT_TRUE(StartAndWaitForGroups(strRoot, nButton));

        Click(*m_pDlg, IDC_PAUSE);
        DeleteAcrossGroups(boxes);
        const int nDeletedWhilePaused = m_nDeleted;
        Click(*m_pDlg, IDC_PAUSE);
        // The rest race the running worker: the newest group loses its representative on every
        // fourth turn of the event loop, forty times at most.
        int nTurn = 0;
        ASSERT_TRUE(WaitUntil([&] {
            if (m_pTree->topLevelItemCount() > 0 && ++nTurn % 4 == 0 &&
                m_nDeleted < nDeletedWhilePaused + 40) {
                QTreeWidgetItem* pGroup = m_pTree->topLevelItem(m_pTree->topLevelItemCount() - 1);
                Delete(pGroup->child(0), boxes);
            }
            return !m_pDlg->IsSearching();
        }));
        EXPECT_GT(nDeletedWhilePaused, 4);

        const auto fresh = RunSearch(strRoot, true, nMethod);
        EXPECT_EQ(TreeGroups(*m_pDlg), ReportedOrderedGroups(fresh));
        ASSERT_FALSE(ReportedOrderedGroups(fresh).empty());
    }
}

// One Delete of many selected entries during the search: the representative of every group
// and the last entry of every third, each removal announced to the worker in turn.
TEST_F(RemoveDuringSearchTest, OneDeleteOfManySelectedEntriesKeepsTheSearchRight) {
    const std::pair<int, int> methods[] = {
        {IDC_BY_NAME, METHOD_NAME},
        {IDC_BY_BYTES, METHOD_BYTES},
    };
    for (const auto& [nButton, nMethod] : methods) {
        SCOPED_TRACE(nMethod);
        CBoxRecorder boxes;
        const std::string strRoot = MakeTree("many" + std::to_string(nMethod));
        ASSERT_TRUE(StartAndWaitForGroups(strRoot, nButton));

        Click(*m_pDlg, IDC_PAUSE);
        m_pTree->clearSelection();
        int nSelected = 0;
        for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* pGroup = m_pTree->topLevelItem(i);
            pGroup->child(0)->setSelected(true);
            ++nSelected;
            if (i % 3 == 0 && pGroup->childCount() > 2) {
                pGroup->child(pGroup->childCount() - 1)->setSelected(true);
                ++nSelected;
            }
        }
        boxes.PresetAnswer(IDYES);
        Click(*m_pDlg, IDC_DELETE);
        // The search may have ended before the pause (its notice comes first then).
        const std::vector<std::string> texts = boxes.Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(),
                            CStringFormat("%d of %d files deleted.", nSelected, nSelected)),
                  texts.end())
            << testing::PrintToString(texts);
        Click(*m_pDlg, IDC_PAUSE);
        ASSERT_TRUE(WaitUntil([&] { return !m_pDlg->IsSearching(); }));
        // The Delete lets the event loop run between files: when the search's last message was
        // already on its way, the search ended then, Resume was no longer there to press, and
        // the pause holds the next search, as a late pause should. The fresh search below is
        // not the window's and runs without it.
        g_evtRun.SetEvent();

        const auto fresh = RunSearch(strRoot, true, nMethod);
        EXPECT_EQ(TreeGroups(*m_pDlg), ReportedOrderedGroups(fresh));
        ASSERT_FALSE(ReportedOrderedGroups(fresh).empty());
    }
}

} // namespace
