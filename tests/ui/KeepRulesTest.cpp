// Choosing the file of each group that stays from the window: Select Duplicates by each keep
// rule over a library and its backup, the mark on the kept file while the selection stands,
// the inversion of a selection within groups, and every file of one folder.
#include "engine/CompareMethod.h"
#include "res/ResourceIds.h"
#include "search/SearchMessages.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0;
}

// Sets the file's times to the start of a year (near enough: whole years of 365 days).
void SetModified(const std::string& strPath, int nYear) {
    const timespec when{static_cast<time_t>(nYear - 1970) * 365 * 86400, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, strPath.c_str(), times, 0), 0);
}

class KeepRulesTest : public CShownDialogTest {
protected:
    void SetUp() override {
        CShownDialogTest::SetUp();
        m_pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
        // Results of a search by contents.
        CompareMethod = METHOD_BYTES;
        SendSearchMessage(*m_pDlg, CSearchMessage(UWM_RESET_RESULTS));
        CompareMethod = METHOD_NAME;
        // One photo in three places: the backup, met first in walk order and touched last; the
        // original in the library, the oldest and the shortest path; a download deep down.
        m_strBackup = m_dir.WriteFile("Backup/Old laptop/IMG_1.jpg", "photo one");
        m_strLibrary = m_dir.WriteFile("L/IMG_1.jpg", "photo one");
        m_strDownload = m_dir.WriteFile("Downloads/from/the/phone/IMG_1 (1).jpg", "photo one");
        SetModified(m_strBackup, 2024);
        SetModified(m_strLibrary, 2020);
        SetModified(m_strDownload, 2022);
        Report(m_strBackup, m_strLibrary);
        Report(m_strBackup, m_strDownload);
        // A second group: backup and library only.
        m_strBackup2 = m_dir.WriteFile("Backup/Old laptop/IMG_2.jpg", "photo two");
        m_strLibrary2 = m_dir.WriteFile("L/IMG_2.jpg", "photo two");
        SetModified(m_strBackup2, 2024);
        SetModified(m_strLibrary2, 2020);
        Report(m_strBackup2, m_strLibrary2);
    }

    void Report(const std::string& strRep, const std::string& strDup) {
        SendSearchMessage(*m_pDlg, CSearchMessage(UWM_DUPLICATE_FOUND, strRep, strDup));
    }
    std::set<std::string> Selected() const {
        std::set<std::string> paths;
        for (const QTreeWidgetItem* pItem : m_pTree->selectedItems())
            paths.insert(pItem->parent() ? pItem->data(0, PATH_ROLE).toByteArray().toStdString()
                                         : "group");
        return paths;
    }
    std::set<std::string> Kept() const {
        std::set<std::string> paths;
        for (const QTreeWidgetItem* pEntry : m_pDlg->KeptMarks()) {
            paths.insert(pEntry->data(0, PATH_ROLE).toByteArray().toStdString());
            EXPECT_TRUE(pEntry->font(0).bold());
        }
        return paths;
    }

    CTempDir m_dir;
    QTreeWidget* m_pTree = nullptr;
    std::string m_strBackup, m_strLibrary, m_strDownload, m_strBackup2, m_strLibrary2;
};

// Each rule keeps its file of every group, marks it, and selects the others; deleting the
// selection leaves exactly the kept files.
TEST_F(KeepRulesTest, EachRuleKeepsItsFileAndMarksIt) {
    struct CCase {
        const char* pszName;
        EKeepRule rule;
        std::string strKept1;
        std::string strKept2;
    };
    const CCase cases[] = {
        {"First", EKeepRule::First, m_strBackup, m_strBackup2},
        {"Oldest", EKeepRule::Oldest, m_strLibrary, m_strLibrary2},
        {"Newest", EKeepRule::Newest, m_strBackup, m_strBackup2},
        {"ShortestPath", EKeepRule::ShortestPath, m_strLibrary, m_strLibrary2},
        {"LongestPath", EKeepRule::LongestPath, m_strDownload, m_strBackup2},
    };
    const std::set<std::string> all{m_strBackup, m_strLibrary, m_strDownload, m_strBackup2,
                                    m_strLibrary2};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_pDlg->SelectByRule(c.rule);
        std::set<std::string> expected = all;
        expected.erase(c.strKept1);
        expected.erase(c.strKept2);
        EXPECT_EQ(Selected(), expected);
        EXPECT_EQ(Kept(), (std::set<std::string>{c.strKept1, c.strKept2}));
    }

    // The library's originals stay; the copies go.
    m_pDlg->SelectByRule(EKeepRule::Oldest);
    CBoxRecorder boxes;
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    ASSERT_EQ(boxes.Texts().back(), "3 of 3 files deleted.");
    for (const std::string& strFile : all)
        EXPECT_EQ(Exists(strFile), strFile == m_strLibrary || strFile == m_strLibrary2) << strFile;
}

// The rules are in the tree's menu, under Select Duplicates.
TEST_F(KeepRulesTest, TheMenuOffersEveryRule) {
    QMenu* pKeeping = nullptr;
    for (QAction* pAction : m_pDlg->ResultsMenu()->actions())
        if (pAction->text() == QStringLiteral("Select Duplicates, Keeping"))
            pKeeping = pAction->menu();
    ASSERT_NE(pKeeping, nullptr);
    QStringList texts;
    for (QAction* pAction : pKeeping->actions())
        texts.push_back(pAction->text());
    EXPECT_EQ(texts, (QStringList{
                         QStringLiteral("The First in the List"), QStringLiteral("The Oldest File"),
                         QStringLiteral("The Newest File"), QStringLiteral("The Shortest Path"),
                         QStringLiteral("The Longest Path")}));
    pKeeping->actions()[1]->trigger();
    EXPECT_EQ(Kept(), (std::set<std::string>{m_strLibrary, m_strLibrary2}));
}

// The mark lasts while the rule's selection stands: a click of the user's takes it away.
TEST_F(KeepRulesTest, TheMarkGoesWhenTheUserChangesTheSelection) {
    m_pDlg->SelectByRule(EKeepRule::Oldest);
    ASSERT_EQ(Kept().size(), 2u);
    QTreeWidgetItem* pEntry = m_pTree->topLevelItem(0)->child(0);
    QTest::mouseClick(m_pTree->viewport(), Qt::LeftButton, {},
                      m_pTree->visualItemRect(pEntry).center());
    EXPECT_TRUE(m_pDlg->KeptMarks().empty());
    for (int g = 0; g < m_pTree->topLevelItemCount(); ++g)
        for (int i = 0; i < m_pTree->topLevelItem(g)->childCount(); ++i)
            EXPECT_FALSE(m_pTree->topLevelItem(g)->child(i)->font(0).bold());
}

// The user picks the file to keep in a group and inverts: the rest of that group is selected,
// and a group where nothing was picked stays untouched.
TEST_F(KeepRulesTest, InvertSelectionWithinGroupsKeepsWhatWasPicked) {
    m_pTree->expandAll();
    m_pTree->topLevelItem(0)->child(1)->setSelected(true); // the library's copy
    m_pDlg->InvertSelectionWithinGroups();
    EXPECT_EQ(Selected(), (std::set<std::string>{m_strBackup, m_strDownload}));
    m_pDlg->InvertSelectionWithinGroups();
    EXPECT_EQ(Selected(), (std::set<std::string>{m_strLibrary}));
}

// Every file directly in the folder, in every group, the folder known by its identity: a path
// to it through a link is the same folder; a folder below it is another.
TEST_F(KeepRulesTest, SelectAllInThisFolderTakesTheFolderByIdentity) {
    const std::string strThird = m_dir.WriteFile("Backup/Old laptop/IMG_3.jpg", "photo three");
    const std::string strBelow = m_dir.WriteFile("Backup/Old laptop/sub/IMG_3.jpg", "photo three");
    ASSERT_EQ(::symlink((m_dir / "Backup/Old laptop").c_str(), (m_dir / "link").c_str()), 0);
    const std::string strThroughLink = m_dir.WriteFile("link/IMG_4.jpg", "photo four");
    const std::string strOther = m_dir.WriteFile("L/IMG_4.jpg", "photo four");
    Report(strThird, strBelow);
    Report(strOther, m_dir / "link/IMG_4.jpg");
    m_pTree->expandAll();
    m_pDlg->SelectAllInFolderOf(m_pTree->topLevelItem(0)->child(0));
    EXPECT_EQ(Selected(),
              (std::set<std::string>{m_strBackup, m_strBackup2, strThird, strThroughLink}));
}

// A kept folder, however its path is written, keeps its files out of every selection the window
// makes and wins over every rule.
TEST_F(KeepRulesTest, AKeptFolderIsKnownByIdentityAndWinsOverTheRule) {
    ASSERT_EQ(::symlink((m_dir / "Backup").c_str(), (m_dir / "to-backup").c_str()), 0);
    const std::string spellings[] = {
        m_dir / "Backup/./Old laptop",  m_dir / "Backup//Old laptop",
        m_dir / "Backup/Old laptop/.",  m_dir / "L/../Backup/Old laptop",
        m_dir / "to-backup/Old laptop", m_dir / "Backup",
    };
    for (const std::string& strFolder : spellings) {
        SCOPED_TRACE(strFolder);
        m_pDlg->StopKeepingFolders();
        ASSERT_EQ(m_pDlg->KeepFilesInFolder(strFolder), 0);
        // Without the kept folder the download would stay.
        m_pDlg->SelectByRule(EKeepRule::LongestPath);
        EXPECT_EQ(Selected(), (std::set<std::string>{m_strLibrary, m_strDownload, m_strLibrary2}));
        EXPECT_EQ(Kept(), (std::set<std::string>{m_strBackup, m_strBackup2}));
        m_pTree->setFocus();
        QTest::keyClick(m_pTree, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(Selected(), (std::set<std::string>{m_strLibrary, m_strDownload, m_strLibrary2}));
    }
    m_pDlg->StopKeepingFolders();
    m_pDlg->SelectByRule(EKeepRule::LongestPath);
    EXPECT_EQ(Kept(), (std::set<std::string>{m_strDownload, m_strBackup2}));
}

// Files in a kept folder chosen by hand: Delete, Move to Trash and Move each refuse them, one
// file or many, and they stay where they are.
TEST_F(KeepRulesTest, AKeptFolderSurvivesEveryAction) {
    ASSERT_EQ(m_pDlg->KeepFilesInFolder(m_dir / "Backup"), 0);
    m_pTree->expandAll();
    QTreeWidgetItem* pBackup = m_pTree->topLevelItem(0)->child(0);
    QTreeWidgetItem* pBackup2 = m_pTree->topLevelItem(1)->child(0);
    const std::string strRefusal = "Nothing was done: the file lies in a folder you keep.";
    for (const char* pszAction : {"Delete", "Move to Trash", "Move"}) {
        SCOPED_TRACE(pszAction);
        for (const bool bMany : {false, true}) {
            CBoxRecorder boxes;
            CModalDriver driver;
            m_pTree->clearSelection();
            m_pTree->setCurrentItem(pBackup);
            if (bMany)
                pBackup2->setSelected(true);
            const std::string strDest = m_dir.MakeDir("dest");
            if (bMany) {
                // The question (when there is one) is answered Yes; the move goes to dest.
                boxes.PresetAnswer(IDYES);
                driver.Then([&](QWidget* pModal) {
                    auto* pEdit = GetDlgItemAs<QLineEdit>(*pModal, IDC_DEST_FOLDER);
                    if (!pEdit)
                        return false;
                    pEdit->setText(QString::fromStdString(strDest));
                    Button(*pModal, IDC_DO_COPY)->click();
                    return true;
                });
            }
            if (std::string(pszAction) == "Delete")
                Click(*m_pDlg, IDC_DELETE);
            else if (std::string(pszAction) == "Move")
                Click(*m_pDlg, IDC_MOVE);
            else
                for (QAction* pAction : m_pDlg->ResultsMenu()->actions())
                    if (pAction->text() == QString::fromUtf8(pszAction))
                        pAction->trigger();
            ASSERT_FALSE(boxes.Boxes().empty());
            const std::string& strLast = boxes.Boxes().back().strText;
            EXPECT_NE(strLast.find(strRefusal.substr(strRefusal.find(':') + 2)), std::string::npos)
                << strLast;
            EXPECT_EQ(ReadFileBytes(m_strBackup), "photo one");
            EXPECT_EQ(ReadFileBytes(m_strBackup2), "photo two");
            EXPECT_EQ(m_pDlg->DuplicateCount(), 3);
        }
    }
}

} // namespace
