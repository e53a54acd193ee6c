// What the window asks before it removes files and what it shows afterwards: the questions of
// Delete, Move to Trash and Move by the method of the results, a summary that fits the screen
// however many files it lists, the status line and the buttons after files have left the list,
// Ctrl+A over collapsed groups, and the status line of a paused search.
#include "engine/CompareMethod.h"
#include "res/ResourceIds.h"
#include "search/SearchEvents.h"
#include "search/SearchMessages.h"
#include "tests/support/NumberedName.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BoxDialog.h"
#include "ui/CopyMoveDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <sys/stat.h>

namespace {

bool Exists(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0;
}

class ActionQuestionsTest : public CShownDialogTest {
protected:
    void SetUp() override {
        CShownDialogTest::SetUp();
        m_pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
    }
    void TearDown() override {
        CompareMethod = METHOD_NAME;
        CShownDialogTest::TearDown();
    }

    // New results of a search by nMethod: nGroups groups of nPerGroup files each, equal within
    // a group; returns the paths by group, the representative first.
    std::vector<std::vector<std::string>> Results(int nMethod, int nGroups, int nPerGroup) {
        CompareMethod = nMethod;
        SendSearchMessage(*m_pDlg, CSearchMessage(UWM_RESET_RESULTS));
        std::vector<std::vector<std::string>> groups;
        for (int g = 0; g < nGroups; ++g) {
            std::vector<std::string>& files = groups.emplace_back();
            for (int i = 0; i < nPerGroup; ++i)
                files.push_back(m_dir.WriteFile(NumberedName(NumberedName("m", nMethod) + "g", g) +
                                                    NumberedName("/d", i) + "/f.txt",
                                                NumberedName("content ", g)));
            for (int i = 1; i < nPerGroup; ++i)
                SendSearchMessage(*m_pDlg, CSearchMessage(UWM_DUPLICATE_FOUND, files[0],
                                                          files[static_cast<std::size_t>(i)]));
        }
        return groups;
    }
    void SelectEntries(const std::vector<std::pair<int, int>>& entries) {
        m_pTree->clearSelection();
        for (const auto& [nGroup, nEntry] : entries)
            m_pTree->topLevelItem(nGroup)->child(nEntry)->setSelected(true);
    }

    CTempDir m_dir;
    QTreeWidget* m_pTree = nullptr;
};

enum class EAction { Delete, Trash, Move };

void Act(CFinderDlg& dlg, EAction action) {
    switch (action) {
    case EAction::Delete:
        Click(dlg, IDC_DELETE);
        break;
    case EAction::Trash:
        for (QAction* pAction : dlg.ResultsMenu()->actions())
            if (pAction->text() == QStringLiteral("Move to Trash"))
                pAction->trigger();
        break;
    case EAction::Move:
        Click(dlg, IDC_MOVE);
        break;
    }
}

// The one question before a removing action, answered No: what it says and which answer Enter
// gives, by action, method and number of files. Nothing is removed.
TEST_F(ActionQuestionsTest, RemovingManyFilesAsksWhatItRisks) {
    const std::string strNameOnly = "compared by name only";
    const std::string strForGood = "cannot be recovered";
    struct CCase {
        EAction action;
        int nMethod;
        int nFiles;
        const char* pszText;
        int nDefault;
        bool bNameNote;
        bool bForGoodNote;
    };
    const CCase cases[] = {
        {EAction::Delete, METHOD_NAME, 2, "Are you sure you want to delete the 2 selected files?",
         IDNO, true, true},
        {EAction::Delete, METHOD_BYTES, 2, "Are you sure you want to delete the 2 selected files?",
         IDNO, false, true},
        {EAction::Trash, METHOD_NAME, 2,
         "Are you sure you want to move the 2 selected files to the trash?", IDNO, true, false},
        {EAction::Trash, METHOD_MD5, 2,
         "Are you sure you want to move the 2 selected files to the trash?", IDYES, false, false},
        {EAction::Move, METHOD_NAME, 2, "Are you sure you want to move the 2 selected files?", IDNO,
         true, false},
        // One file chosen by hand keeps its question, which names it.
        {EAction::Delete, METHOD_NAME, 1, "Are you sure you want to delete the selected file?",
         IDYES, false, false},
        {EAction::Trash, METHOD_NAME, 1,
         "Are you sure you want to move the selected file to the trash?", IDYES, false, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.pszText) + " method " + std::to_string(c.nMethod));
        const auto groups = Results(c.nMethod, 2, 2);
        SelectEntries(c.nFiles == 1 ? std::vector<std::pair<int, int>>{{0, 1}}
                                    : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}});
        CBoxRecorder boxes;
        boxes.PresetAnswer(IDNO);
        Act(*m_pDlg, c.action);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const CBoxInfo& box = boxes.Boxes()[0];
        EXPECT_TRUE(box.bYesNo);
        EXPECT_EQ(box.strCaption, "Confirm");
        EXPECT_EQ(box.strText, c.pszText);
        EXPECT_EQ(box.nDefault, c.nDefault);
        EXPECT_EQ(box.strDetail.find(strNameOnly) != std::string::npos, c.bNameNote);
        EXPECT_EQ(box.strDetail.find(strForGood) != std::string::npos, c.bForGoodNote);
        if (c.nFiles == 1) {
            EXPECT_EQ(box.strDetail, groups[0][1]);
        }
        for (const auto& files : groups)
            for (const std::string& strFile : files)
                EXPECT_TRUE(Exists(strFile)) << strFile;
        EXPECT_EQ(m_pDlg->DuplicateCount(), 2);
    }
}

// A Move of many files after a search by contents opens the dialog at once, as before.
TEST_F(ActionQuestionsTest, MovingManyFilesFoundByContentsAsksNothingFirst) {
    Results(METHOD_BYTES, 2, 2);
    SelectEntries({{0, 1}, {1, 1}});
    CBoxRecorder boxes;
    CModalDriver driver;
    bool bDialogSeen = false;
    driver.Then([&](QWidget* pModal) {
        auto* pDlg = dynamic_cast<CCopyMoveDlg*>(pModal);
        if (!pDlg)
            return false;
        bDialogSeen = true;
        Button(*pDlg, IDCANCEL)->click();
        return true;
    });
    Click(*m_pDlg, IDC_MOVE);
    EXPECT_TRUE(bDialogSeen);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// 200 files left alone: the real summary box lists them and still fits the screen, its list
// scrolling inside it.
TEST_F(ActionQuestionsTest, ASummaryOfManyFailuresFitsTheScreen) {
    const auto groups = Results(METHOD_BYTES, 200, 2);
    // Changed since the search: every delete is refused.
    for (const auto& files : groups)
        std::ofstream(files[1]) << "changed";
    m_pDlg->SelectDuplicates();
    ASSERT_EQ(m_pTree->selectedItems().size(), 200);
    CModalDriver driver;
    driver.AnswerBox("Are you sure you want to delete the 200 selected files?", "Yes");
    bool bSummarySeen = false;
    driver.Then([&](QWidget* pModal) {
        auto* pBox = dynamic_cast<CBoxDialog*>(pModal);
        if (!pBox || !pBox->Text().startsWith(QStringLiteral("0 of 200 files deleted.")))
            return false;
        bSummarySeen = true;
        const QRect screen = pBox->screen()->availableGeometry();
        EXPECT_LE(pBox->frameGeometry().height(), screen.height());
        EXPECT_TRUE(screen.contains(pBox->frameGeometry())) << "box off the screen";
        EXPECT_TRUE(pBox->TextArea()->verticalScrollBar()->isVisible());
        QAbstractButton* pOk = pBox->ButtonByText(QStringLiteral("OK"));
        EXPECT_TRUE(pOk && screen.contains(pOk->mapToGlobal(pOk->rect().bottomRight())));
        if (pOk)
            pOk->click();
        return true;
    });
    Click(*m_pDlg, IDC_DELETE);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(bSummarySeen);
    for (const auto& files : groups)
        EXPECT_TRUE(Exists(files[1]));
}

// After files leave the list the status line counts what is left and the buttons follow the
// selection; what stays selected is what a second action would take.
TEST_F(ActionQuestionsTest, StatusAndButtonsFollowWhatIsLeft) {
    const auto groups = Results(METHOD_BYTES, 3, 3);
    SendSearchMessage(*m_pDlg, CSearchMessage(UWM_SEARCH_FINISHED));
    SelectEntries({{0, 1}, {0, 2}, {1, 2}});
    CBoxRecorder boxes;
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    ASSERT_EQ(boxes.Texts().back(), "3 of 3 files deleted.");
    EXPECT_EQ(WidgetText(*m_pDlg, IDC_STATUS), "Total Duplicate files: 3");
    EXPECT_EQ(m_pDlg->DuplicateCount(), 3);
    for (int nID : {IDC_DELETE, IDC_COPY, IDC_MOVE})
        EXPECT_FALSE(GetDlgItem(*m_pDlg, nID)->isEnabled()) << nID;

    // One file by hand: the buttons come back, and go once it has gone.
    m_pTree->setCurrentItem(m_pTree->topLevelItem(0)->child(1));
    EXPECT_TRUE(GetDlgItem(*m_pDlg, IDC_DELETE)->isEnabled());
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    EXPECT_EQ(WidgetText(*m_pDlg, IDC_STATUS), "Total Duplicate files: 2");
    EXPECT_FALSE(GetDlgItem(*m_pDlg, IDC_DELETE)->isEnabled());
}

// Ctrl+A takes the files of collapsed groups too, never a group item: what is shown selected
// is what Delete takes.
TEST_F(ActionQuestionsTest, SelectAllTakesEveryFileOfCollapsedGroups) {
    Results(METHOD_BYTES, 3, 3);
    m_pTree->collapseAll();
    m_pTree->topLevelItem(1)->setExpanded(true);
    m_pTree->setFocus();
    QTest::keyClick(m_pTree, Qt::Key_A, Qt::ControlModifier);
    const QList<QTreeWidgetItem*> selected = m_pTree->selectedItems();
    EXPECT_EQ(selected.size(), 9);
    for (const QTreeWidgetItem* pItem : selected)
        EXPECT_NE(pItem->parent(), nullptr) << "a group item is selected";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_pTree->topLevelItem(i)->isExpanded()) << "group " << i << " is hidden";
    CBoxRecorder boxes;
    boxes.PresetAnswer(IDNO);
    Click(*m_pDlg, IDC_DELETE);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].strText, "Are you sure you want to delete the 9 selected files?");
}

TEST_F(ActionQuestionsTest, APausedSearchSaysSoAndAResumedOneSearchesAgain) {
    for (int i = 0; i < 20; ++i)
        m_dir.WriteFile(NumberedName("p/d", i) + "/f.txt", "same");
    CBoxRecorder boxes;
    SetFolderText(*m_pDlg, m_dir / "p");
    GetDlgItemAs<QAbstractButton>(*m_pDlg, IDC_SUBFOLDERS)->setChecked(true);
    Click(*m_pDlg, IDC_START);
    Click(*m_pDlg, IDC_PAUSE);
    ASSERT_EQ(WidgetText(*m_pDlg, IDC_PAUSE), "Resume");
    EXPECT_EQ(WidgetText(*m_pDlg, IDC_STATUS),
              "Search paused. Duplicate files: " + std::to_string(m_pDlg->DuplicateCount()) + ".");
    // Reports handled while paused keep the paused text.
    ProcessEventsFor(50);
    EXPECT_EQ(WidgetText(*m_pDlg, IDC_STATUS).rfind("Search paused.", 0), 0u);
    Click(*m_pDlg, IDC_PAUSE);
    EXPECT_NE(WidgetText(*m_pDlg, IDC_STATUS).rfind("Search paused.", 0), 0u);
    ASSERT_TRUE(WaitUntil([&] { return !m_pDlg->IsSearching(); }));
    EXPECT_EQ(WidgetText(*m_pDlg, IDC_STATUS), "Total Duplicate files: 19");
}

} // namespace
