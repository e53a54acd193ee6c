// Acting on many duplicates at once from the window: the extended selection, the result tree's
// context menu (through real right-clicks and menu clicks), Delete, Copy, Move and Move to
// Trash of a selection with one summary, the Delete key, and the entries' tooltips.
#include "actions/VerifiedAction.h"
#include "engine/CompareMethod.h"
#include "platform/ErrorCodes.h"
#include "platform/Trash.h"
#include "res/ResourceIds.h"
#include "search/SearchMessages.h"
#include "tests/cli/JsonReader.h"
#include "tests/support/NumberedName.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CopyMoveDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"
#include "ui/FolderPicker.h"
#include "ui/ResultsFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0;
}

// From these cases: sizes under 1024 are shown in bytes, then in KB with three decimals up to
// 1024*1024-1, then in MB with two decimals. From 1 GiB upward everything is shown in GB with two
// decimals and no larger unit, so 3 TiB reads 3072.00 GB.
TEST(FileSizeText, BytesThenKilobytesThenMegabytesAndGigabytes) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.000 KB"},
        {1536, "1.500 KB"},
        {1024 * 1024 - 1, "1023.999 KB"},
        {1024 * 1024, "1.00 MB"},
        {5 * 1024 * 1024 + 512 * 1024, "5.50 MB"},
        {1024ull * 1024 * 1024, "1.00 GB"},
        {3ull * 1024 * 1024 * 1024 * 1024, "3072.00 GB"},
        // All 64 bits.
        {~0ull, "17179869184.00 GB"},
    };
    for (const auto& [nSize, pszExpected] : cases)
        EXPECT_EQ(FormatFileSize(nSize), pszExpected) << nSize;
}

// The fields of a CBatchOutcome, as these cases use them: files done, files already gone, the
// (path, reason) pairs of failures and, optionally, how many files a cancel left untried. Example:
// 64 done plus 936 untried makes the total of 1000.
TEST(BatchSummary, CountsAndListsWhatWasLeftAlone) {
    CBatchOutcome allDone{3, 0, {}};
    CBatchOutcome someGone{2, 1, {}};
    CBatchOutcome manyGone{1, 2, {}};
    CBatchOutcome failed{1, 0, {{"/x/a", "Reason one."}, {"/y/b", "Reason two."}}};
    CBatchOutcome many{0, 0, {}};
    CBatchOutcome cancelled{64, 0, {}, 936};
    CBatchOutcome cancelledLast{2, 0, {{"/x/a", "Reason one."}}, 1};
    // Five failures with only two listed bring out the "... and 3 more." tail.
    for (int i = 0; i < 5; ++i)
        many.failures.push_back({NumberedName("/f", i), "R."});
    // nTotal is the number of files the action was meant for. nListed caps how many failures are
    // spelled out. The cases cover both forms of each phrase: one item takes "was"/"its entry" and
    // "the last file", while several take "were"/"their entries" and "the last 936 files".
    const struct {
        const CBatchOutcome* pOutcome;
        int nTotal;
        int nListed;
        std::string strExpected;
    } cases[] = {
        {&allDone, 3, 40, "3 of 3 files deleted."},
        {&someGone, 3, 40,
         "2 of 3 files deleted. 1 of them was already gone; its entry has been taken out of the "
         "list."},
        {&manyGone, 4, 40,
         "1 of 4 files deleted. 2 of them were already gone; their entries have been taken out "
         "of the list."},
        {&failed, 3, 40,
         "1 of 3 files deleted.\n\n2 files were left alone:\n/x/a\n    Reason one.\n/y/b\n    "
         "Reason two."},
        {&many, 5, 2,
         "0 of 5 files deleted.\n\n5 files were left alone:\n/f0\n    R.\n/f1\n    R.\n... and 3 "
         "more."},
        {&cancelled, 1000, 40,
         "64 of 1000 files deleted. The action was cancelled before the last 936 files, which "
         "were left alone."},
        {&cancelledLast, 4, 40,
         "2 of 4 files deleted. The action was cancelled before the last file, which was left "
         "alone.\n\n1 file was left alone:\n/x/a\n    Reason one."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatBatchSummary(*c.pOutcome, c.nTotal, "deleted", c.nListed), c.strExpected);
}

class ManyFilesTest : public CUiTest {
protected:
    void SetUp() override {
        CUiTest::SetUp();
        // Each test gets a new dialog. It is shown and exposed first, so that clicks and context
        // events reach real geometry.
        m_pDlg = std::make_unique<CFinderDlg>();
        m_pDlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDlg.get()));
        m_pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
    }
    void TearDown() override {
        // Both the folder source and the save-file source are taken away before the dialog goes.
        // This keeps lambdas that capture this fixture from reaching a later test.
        CFolderPicker::SetFolderSource({});
        SetSaveFileSource({});
        m_pDlg.reset();
        CUiTest::TearDown();
    }

    void Report(const std::string& strRep, const std::string& strDup) {
        // Reports a pair as a search would: the representative, then a duplicate of it.
        SendSearchMessage(*m_pDlg, CSearchMessage(UWM_DUPLICATE_FOUND, strRep, strDup));
    }
    // Clears the tree. Tests that want results of a given method set CompareMethod before they
    // call this.
    void Reset() { SendSearchMessage(*m_pDlg, CSearchMessage(UWM_RESET_RESULTS)); }
    // nGroups groups of nPerGroup equal files each (the representative first), each group's
    // content its own; returns the paths by group.
    std::vector<std::vector<std::string>> MakeGroups(int nGroups, int nPerGroup,
                                                     const std::string& strSub = "g") {
        std::vector<std::vector<std::string>> groups;
        for (int g = 0; g < nGroups; ++g) {
            std::vector<std::string>& files = groups.emplace_back();
            // Paths look like g1/d2/f.txt. Every file is named f.txt, which the Move test depends
            // on. The content is "content <g>", so the groups differ from one another.
            for (int i = 0; i < nPerGroup; ++i)
                files.push_back(m_dir.WriteFile(strSub + std::to_string(g) + "/d" +
                                                    std::to_string(i) + "/f.txt",
                                                "content " + std::to_string(g)));
            // Every duplicate is reported against files[0], so each group ends up with nPerGroup
            // entries.
            for (int i = 1; i < nPerGroup; ++i)
                Report(files[0], files[static_cast<std::size_t>(i)]);
        }
        return groups;
    }
    // The selected items, each as the path bytes of a file entry or the label of a group.
    std::set<std::string> SelectedNames() const {
        std::set<std::string> names;
        for (const QTreeWidgetItem* pItem : m_pTree->selectedItems())
            names.insert(pItem->parent() ? pItem->data(0, PATH_ROLE).toByteArray().toStdString()
                                         : "group:" + pItem->text(0).toStdString());
        return names;
    }
    // Right-clicks the tree at the current item (or its top corner) and clicks the menu's entry.
    void ClickMenu(const QString& strText) {
        // Expanding first gives the child entries a visual rect to aim at.
        m_pTree->expandAll();
        const QTreeWidgetItem* pItem = m_pTree->currentItem();
        // With no current item, the click lands at (4,4), near the viewport's top-left corner.
        const QPoint pt = pItem ? m_pTree->visualItemRect(pItem).center() : QPoint(4, 4);
        // A context-menu event sent to the viewport takes the same path as a real right-click.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pt, m_pTree->viewport()->mapToGlobal(pt));
        QApplication::sendEvent(m_pTree->viewport(), &event);
        QMenu* pMenu = m_pDlg->ResultsMenu();
        // The menu may show up only after the event loop runs, so the test waits for it.
        ASSERT_TRUE(WaitUntil([&] { return pMenu->isVisible(); }));
        QAction* pFound = nullptr;
        for (QAction* pAction : pMenu->actions())
            if (pAction->text() == strText)
                pFound = pAction;
        ASSERT_NE(pFound, nullptr) << strText.toStdString();
        // A disabled entry would ignore the click, so the failure is reported here, under the
        // entry's name.
        ASSERT_TRUE(pFound->isEnabled()) << strText.toStdString();
        // The click goes through the menu's own geometry, as a user's would. The wait that follows
        // ends once the chosen action has closed the menu.
        QTest::mouseClick(pMenu, Qt::LeftButton, {}, pMenu->actionGeometry(pFound).center());
        ASSERT_TRUE(WaitUntil([&] { return !pMenu->isVisible(); }));
    }
    // Opens the menu at (4,4) and reads whether the named entry is enabled, without choosing it.
    // An entry that is missing gives false. The menu is hidden again afterwards.
    bool MenuEntryEnabled(const QString& strText) {
        const QPoint pt(4, 4);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pt, m_pTree->viewport()->mapToGlobal(pt));
        QApplication::sendEvent(m_pTree->viewport(), &event);
        QMenu* pMenu = m_pDlg->ResultsMenu();
        bool bEnabled = false;
        for (QAction* pAction : pMenu->actions())
            if (pAction->text() == strText)
                bEnabled = pAction->isEnabled();
        pMenu->hide();
        return bEnabled;
    }
    // The key goes straight to the tree. Callers give the tree the focus first where the test
    // needs that.
    void PressDeleteKey() { QTest::keyClick(m_pTree, Qt::Key_Delete); }

    CTempDir m_dir;
    std::unique_ptr<CFinderDlg> m_pDlg;
    QTreeWidget* m_pTree = nullptr;
};

TEST_F(ManyFilesTest, SelectDuplicatesLeavesTheFirstOfEachGroupAndItsOtherNames) {
    // Three groups of four entries each: entries 1 to 3 of every group are expected to be
    // selected.
    const auto groups = MakeGroups(3, 4);
    // A fourth group whose third entry is a hard link of its first: the same file, which no
    // action may take as the copy that remains, so it is never selected.
    const std::string strKept = m_dir.WriteFile("h/kept.txt", "hard");
    const std::string strDup = m_dir.WriteFile("h/dup.txt", "hard");
    const std::string strLink = m_dir / "h/link.txt";
    // link() makes strLink a second name for the same file as strKept.
    ASSERT_EQ(::link(strKept.c_str(), strLink.c_str()), 0);
    const std::string strDup2 = m_dir.WriteFile("h/dup2.txt", "hard");
    Report(strKept, strDup);
    Report(strKept, strLink);
    Report(strKept, strDup2);
    // A group entry and a representative selected before: both are cleared.
    m_pTree->setCurrentItem(m_pTree->topLevelItem(0)->child(0));
    ClickMenu(QStringLiteral("Select Duplicates"));

    // Of the hard-link group, only dup and dup2 are expected. The link stays unselected because it
    // is the kept file under another name.
    std::set<std::string> expected{strDup, strDup2};
    for (const auto& files : groups)
        expected.insert(files.begin() + 1, files.end());
    EXPECT_EQ(SelectedNames(), expected);
    // Delete, Copy and Move act on the selection.
    for (int nID : {IDC_DELETE, IDC_COPY, IDC_MOVE})
        EXPECT_TRUE(GetDlgItem(*m_pDlg, nID)->isEnabled());
}

TEST_F(ManyFilesTest, DeleteKeyRemovesAThousandSelectedFilesAndTheirEntries) {
    // Ten groups of 101 make 1000 duplicates. The "k" group adds 2 more, which gives the 1002
    // below.
    const auto groups = MakeGroups(10, 101);
    // One more group that keeps an entry after the delete: only its last entry is selected.
    const auto kept = MakeGroups(1, 3, "k");
    ASSERT_EQ(m_pDlg->DuplicateCount(), 1002);
    ClickMenu(QStringLiteral("Select Duplicates"));
    // Group 10 is the "k" group. Its first duplicate is deselected, so 1000 + 1 = 1001 files stay
    // selected. Together with the group item selected next, that makes 1002 selected items.
    m_pTree->topLevelItem(10)->child(1)->setSelected(false);
    // Group items in the selection are passed over.
    m_pTree->topLevelItem(3)->setSelected(true);
    ASSERT_EQ(m_pTree->selectedItems().size(), 1002);

    CBoxRecorder boxes;
    // The first press is answered No. Exactly one box appears, and nothing is deleted.
    boxes.PresetAnswer(IDNO);
    m_pTree->setFocus();
    PressDeleteKey();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The question counts 1001 files, which shows that the group item was left out of the count.
    EXPECT_EQ(boxes.Boxes()[0].strText, "Are you sure you want to delete the 1001 selected files?");
    EXPECT_EQ(boxes.Boxes()[0].strCaption, "Confirm");
    EXPECT_TRUE(Exists(groups[0][1]));

    // The second press is answered Yes. Its question and its summary bring the total to three
    // boxes.
    boxes.PresetAnswer(IDYES);
    PressDeleteKey();
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[2].strText, "1001 of 1001 files deleted.");
    EXPECT_EQ(boxes.Boxes()[2].icon, EBoxIcon::Information);
    for (const auto& files : groups) {
        EXPECT_TRUE(Exists(files[0]));
        for (std::size_t i = 1; i < files.size(); ++i)
            ASSERT_FALSE(Exists(files[i])) << files[i];
    }
    EXPECT_TRUE(Exists(kept[0][1]));
    EXPECT_FALSE(Exists(kept[0][2]));
    // Groups left with one file leave the tree; the last keeps its two entries.
    EXPECT_EQ(TreeGroups(*m_pDlg), (std::set<std::vector<std::string>>{{kept[0][0], kept[0][1]}}));
    // The content "content 0" is 9 bytes, and 9/1024 ≈ 0.0088, which shows as 0.009 KB. The one
    // remaining duplicate gives the "1 duplicates" count.
    EXPECT_EQ(m_pTree->topLevelItem(0)->text(0).toStdString(), "1 duplicates of size 0.009 KB");
    EXPECT_EQ(m_pDlg->DuplicateCount(), 1);
}

TEST_F(ManyFilesTest, CancelStopsAnActionOnManyFilesBeforeTheNextFile) {
    // 300 groups of two give 300 selected duplicates, one per group.
    const auto groups = MakeGroups(300, 2);
    ClickMenu(QStringLiteral("Select Duplicates"));
    ASSERT_EQ(m_pTree->selectedItems().size(), 300);
    CBoxRecorder boxes;
    boxes.PresetAnswer(IDYES);
    // Cancel is pressed the first time the action lets the event loop run after it has acted
    // on a file: the event loop runs between files while the action goes on.
    QTimer cancel;
    // A timer with interval 0 fires each time the event loop runs. It waits until there is exactly
    // one QProgressDialog and its value is above 0, meaning at least one file has been acted on.
    // Then it cancels the dialog and stops itself.
    QObject::connect(&cancel, &QTimer::timeout, m_pDlg.get(), [&] {
        const auto dialogs = m_pDlg->findChildren<QProgressDialog*>();
        if (dialogs.size() != 1 || dialogs[0]->value() <= 0)
            return;
        // While files are being acted on, the progress dialog must block the window.
        EXPECT_NE(dialogs[0]->windowModality(), Qt::NonModal);
        dialogs[0]->cancel();
        cancel.stop();
    });
    cancel.start(0);
    PressDeleteKey();
    // An inactive timer shows that the cancel really fired.
    EXPECT_FALSE(cancel.isActive());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    int nDeleted = 0;
    for (const auto& files : groups) {
        EXPECT_TRUE(Exists(files[0]));
        nDeleted += Exists(files[1]) ? 0 : 1;
    }
    // Some deleted but not all proves that the cancel stopped the action partway.
    ASSERT_GT(nDeleted, 0);
    ASSERT_LT(nDeleted, 300);
    // The tree lost exactly the groups whose duplicate is gone; the summary says how far it got.
    EXPECT_EQ(m_pDlg->DuplicateCount(), 300 - nDeleted);
    EXPECT_EQ(m_pTree->topLevelItemCount(), 300 - nDeleted);
    EXPECT_EQ(boxes.Boxes()[1].strText,
              CStringFormat("%d of 300 files deleted. The action was cancelled before the last "
                            "%d files, which were left alone.",
                            nDeleted, 300 - nDeleted));
    // Once the action is over, no progress dialog is left behind.
    EXPECT_TRUE(m_pDlg->findChildren<QProgressDialog*>().isEmpty());
}

// What happens to one file between the search and a Delete of the selection, and what the
// summary then says of it.
struct CFailureCase {
    // One case: its name, a change made to group 0's paths after the search, and the check the
    // summary must report for the file that stays.
    const char* pszName;
    std::function<void(const std::vector<std::string>&)> fnChange;
    EActionCheck check;
};

TEST_F(ManyFilesTest, AFailureInTheMiddleIsSummarisedAndItsEntryStays) {
    const CFailureCase cases[] = {
        {"Changed",
         [](const std::vector<std::string>& files) { std::ofstream(files[2]) << "other"; },
         EActionCheck::FileChanged},
        {"FolderSwappedForALink",
         [this](const std::vector<std::string>& files) {
             // The folder of files[2] is swapped for a link to "elsewhere". That folder holds an
             // f.txt with equal bytes, so only the path check can object.
             const std::string strFolder = files[2].substr(0, files[2].rfind('/'));
             ASSERT_EQ(::rename(strFolder.c_str(), (strFolder + ".old").c_str()), 0);
             ASSERT_EQ(::symlink((m_dir / "elsewhere").c_str(), strFolder.c_str()), 0);
         },
         EActionCheck::PathChanged},
        // The kept file changed: the duplicates still equal one another go until one is left,
        // the only copy of those bytes.
        {"KeptFileChanged",
         [](const std::vector<std::string>& files) { std::ofstream(files[0]) << "other"; },
         EActionCheck::NoOtherCopy},
    };
    m_dir.WriteFile("elsewhere/f.txt", "content 0");
    for (const CFailureCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A content method, so a file whose bytes changed is noticed at action time.
        CompareMethod = METHOD_BYTES;
        Reset();
        // Each case's folders are named after the case, so the three cases never share paths.
        const auto groups = MakeGroups(2, 4, c.pszName);
        c.fnChange(groups[0]);
        ClickMenu(QStringLiteral("Select Duplicates"));
        CBoxRecorder boxes;
        boxes.PresetAnswer(IDYES);
        Click(*m_pDlg, IDC_DELETE);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        // In the first two cases, entry 2 fails. When the kept file changed, entries 1 to 3 still
        // match one another: 1 and 2 go while 3 remains as their copy, and then 3 has no other
        // copy left. Either way, 5 of the 6 selected duplicates are deleted.
        const std::size_t nFailedAt = c.check == EActionCheck::NoOtherCopy ? 3 : 2;
        const std::string strExpected = "5 of 6 files deleted.\n\n1 file was left alone:\n" +
                                        groups[0][nFailedAt] + "\n    " +
                                        ActionResultText({c.check, 0}, "deleted");
        const int nFailed = 1;
        EXPECT_EQ(boxes.Boxes()[1].strText, strExpected);
        EXPECT_EQ(boxes.Boxes()[1].icon, EBoxIcon::Warning);
        // The failed entries stay in their group; the other group is gone from the tree.
        ASSERT_EQ(m_pTree->topLevelItemCount(), 1);
        // Group 0 keeps its representative plus the one failed entry.
        EXPECT_EQ(m_pTree->topLevelItem(0)->childCount(), nFailed + 1);
        EXPECT_EQ(m_pDlg->DuplicateCount(), nFailed);
        // Group 1 lost every duplicate, and only its representative remains on disk.
        for (const std::string& strFile : groups[1])
            EXPECT_EQ(Exists(strFile), strFile == groups[1][0]);
    }
    // CompareMethod is restored, since the later tests assume by-name results.
    CompareMethod = METHOD_NAME;
}

TEST_F(ManyFilesTest, EveryFileOfAGroupSelectedKeepsTheLastOne) {
    // Under every method the last file stays: under a content method each delete needs an
    // equal copy that remains, and once the other entries are gone the group leaves the tree
    // (with the last entry, whose file is then not touched).
    for (int nMethod : {METHOD_NAME, METHOD_SIZE_CRC, METHOD_BYTES, METHOD_MD5}) {
        SCOPED_TRACE(nMethod);
        CompareMethod = nMethod;
        Reset();
        // Each method gets its own folder prefix, so the files of one round never collide with
        // those of another.
        const auto groups = MakeGroups(1, 3, NumberedName("m", nMethod) + "_");
        m_pTree->expandAll();
        // selectAll takes the group item and all three files. The first two are deleted. The third
        // is refused because no other entry of its group would remain.
        m_pTree->selectAll();
        CBoxRecorder boxes;
        boxes.PresetAnswer(IDYES);
        Click(*m_pDlg, IDC_DELETE);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].strText,
                  "2 of 3 files deleted.\n\n1 file was left alone:\n" + groups[0][2] +
                      "\n    Nothing was done: no other file of its group is left in the list.");
        EXPECT_FALSE(Exists(groups[0][0]));
        EXPECT_FALSE(Exists(groups[0][1]));
        EXPECT_EQ(ReadFileBytes(groups[0][2]), "content 0");
        // Once its other entries are gone, the group leaves the tree, its last entry with it.
        EXPECT_EQ(m_pTree->topLevelItemCount(), 0);
        EXPECT_EQ(m_pDlg->DuplicateCount(), 0);
    }
    CompareMethod = METHOD_NAME;
}

TEST_F(ManyFilesTest, FilesAlreadyGoneLeaveTheList) {
    const auto groups = MakeGroups(2, 3);
    ClickMenu(QStringLiteral("Select Duplicates"));
    // Two selected duplicates are removed behind the dialog's back before the Delete.
    ASSERT_EQ(::unlink(groups[0][1].c_str()), 0);
    ASSERT_EQ(::unlink(groups[1][2].c_str()), 0);
    CBoxRecorder boxes;
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    // Two of the four selected files are deleted and two are found already gone. With no failures,
    // the summary carries the Information icon.
    EXPECT_EQ(boxes.Boxes()[1].strText,
              "2 of 4 files deleted. 2 of them were already gone; their entries have been taken "
              "out of the list.");
    EXPECT_EQ(boxes.Boxes()[1].icon, EBoxIcon::Information);
    // Every duplicate entry is gone, the missing ones included, so both groups leave the tree.
    EXPECT_EQ(m_pTree->topLevelItemCount(), 0);
    EXPECT_TRUE(Exists(groups[0][0]));
    EXPECT_TRUE(Exists(groups[1][0]));
}

TEST_F(ManyFilesTest, AResetWhileTheQuestionIsOpenDeletesNothing) {
    const auto groups = MakeGroups(2, 3);
    ClickMenu(QStringLiteral("Select Duplicates"));
    CBoxRecorder boxes;
    // m_fnOnBox runs as each box appears. On the Yes/No question it resets the results, so the
    // answer of Yes arrives after the results have been replaced.
    boxes.m_fnOnBox = [this](const CBoxInfo& box) {
        if (box.bYesNo)
            Reset();
    };
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    // The action notices the reset and deletes nothing. Its second box says why.
    EXPECT_EQ(boxes.Boxes()[1].strText,
              "The results were replaced while the question was open; nothing was deleted.");
    for (const auto& files : groups)
        for (const std::string& strFile : files)
            EXPECT_TRUE(Exists(strFile));
}

TEST_F(ManyFilesTest, MoveToTrashFollowsTheTrashLayout) {
    const std::string strData = m_dir.MakeDir("xdg");
    // The old value is saved so it can be put back after the trash action.
    const char* pszOld = std::getenv("XDG_DATA_HOME");
    const std::string strOld = pszOld ? pszOld : "";
    ::setenv("XDG_DATA_HOME", strData.c_str(), 1);
    // Once XDG_DATA_HOME is set, the home trash lies under the temporary folder.
    ASSERT_EQ(HomeTrashPath(), strData + "/Trash");
    // Two files of the same name: the second gets a number in the trash.
    const auto groups = MakeGroups(1, 3);
    ClickMenu(QStringLiteral("Select Duplicates"));
    CBoxRecorder boxes;
    boxes.PresetAnswer(IDYES);
    ClickMenu(QStringLiteral("Move to Trash"));
    // The variable is restored before the assertions below.
    if (pszOld)
        ::setenv("XDG_DATA_HOME", strOld.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].strText,
              "Are you sure you want to move the 2 selected files to the trash?");
    EXPECT_EQ(boxes.Boxes()[1].strText, "2 of 2 files moved to the trash.");
    EXPECT_TRUE(Exists(groups[0][0]));
    const struct {
        const char* pszName;
        const std::string& strOriginal;
    } trashed[] = {{"f.txt", groups[0][1]}, {"f.2.txt", groups[0][2]}};
    for (const auto& t : trashed) {
        EXPECT_FALSE(Exists(t.strOriginal));
        EXPECT_EQ(ReadFileBytes(strData + "/Trash/files/" + t.pszName), "content 0");
        const std::string strInfo =
            ReadFileBytes(strData + "/Trash/info/" + t.pszName + ".trashinfo");
        // rfind with position 0 checks only that the info file begins with its header and Path
        // line. The deletion date after them is not compared.
        EXPECT_EQ(strInfo.rfind("[Trash Info]\nPath=" + EscapeTrashPath(t.strOriginal) +
                                    "\nDeletionDate=",
                                0),
                  0u)
            << strInfo;
    }
    EXPECT_EQ(m_pTree->topLevelItemCount(), 0);
}

TEST_F(ManyFilesTest, MoveOfASelectionIntoOneFolderNeverOverwrites) {
    // Two groups of three give four selected duplicates, all named f.txt.
    const auto groups = MakeGroups(2, 3);
    const std::string strDest = m_dir.MakeDir("dest");
    ClickMenu(QStringLiteral("Select Duplicates"));
    CBoxRecorder boxes;
    CModalDriver driver;
    driver.Then([&](QWidget* pModal) {
        auto* pDlg = dynamic_cast<CCopyMoveDlg*>(pModal);
        if (!pDlg)
            return false;
        // The title and the button carry the verb and the count of the selection.
        EXPECT_EQ(pDlg->windowTitle().toStdString(), "Move 4 files");
        EXPECT_EQ(WidgetText(*pDlg, IDC_DO_COPY), "Move Files");
        GetDlgItemAs<QLineEdit>(*pDlg, IDC_DEST_FOLDER)->setText(QString::fromStdString(strDest));
        Button(*pDlg, IDC_DO_COPY)->click();
        // The dialog closes once the files had their try.
        EXPECT_FALSE(pDlg->isVisible());
        return true;
    });
    Click(*m_pDlg, IDC_MOVE);
    ASSERT_TRUE(driver.Done());
    // Every file is named f.txt: the first move takes the name, the others find it taken.
    const std::string strTaken = "The file could not be moved: " + ErrnoText(EEXIST) + ".";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].strText, "1 of 4 files moved.\n\n3 files were left alone:\n" +
                                            groups[0][2] + "\n    " + strTaken + "\n" +
                                            groups[1][1] + "\n    " + strTaken + "\n" +
                                            groups[1][2] + "\n    " + strTaken);
    EXPECT_EQ(ReadFileBytes(strDest + "/f.txt"), "content 0");
    EXPECT_FALSE(Exists(groups[0][1]));
    // Four duplicates less the one moved leaves three, and the failed entries stay in the tree.
    EXPECT_EQ(m_pDlg->DuplicateCount(), 3);
}

TEST_F(ManyFilesTest, CopyOfASelectionLeavesTheTree) {
    MakeGroups(1, 2, "a");
    const auto others = MakeGroups(1, 2, "b");
    const std::string strDest = m_dir.MakeDir("dest");
    m_pTree->expandAll();
    // selectAll takes four files, the representatives among them. Only the first copy gets the
    // name f.txt, and the other three are refused.
    m_pTree->selectAll();
    CBoxRecorder boxes;
    CModalDriver driver;
    driver.Then([&](QWidget* pModal) {
        auto* pDlg = dynamic_cast<CCopyMoveDlg*>(pModal);
        if (!pDlg)
            return false;
        EXPECT_EQ(pDlg->windowTitle().toStdString(), "Copy 4 files");
        GetDlgItemAs<QLineEdit>(*pDlg, IDC_DEST_FOLDER)->setText(QString::fromStdString(strDest));
        Button(*pDlg, IDC_DO_COPY)->click();
        return true;
    });
    Click(*m_pDlg, IDC_COPY);
    ASSERT_TRUE(driver.Done());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].strText.rfind("1 of 4 files copied.\n\n3 files were left alone:", 0),
              0u);
    EXPECT_EQ(ReadFileBytes(strDest + "/f.txt"), "content 0");
    // A copy leaves every entry in the tree, and its source files stay where they are.
    EXPECT_EQ(m_pTree->topLevelItemCount(), 2);
    EXPECT_EQ(m_pDlg->DuplicateCount(), 2);
    EXPECT_TRUE(Exists(others[0][1]));
}

TEST_F(ManyFilesTest, TooltipHoldsTheFullPathSizeAndTime) {
    const std::string strLong = std::string(180, 'n') + ".bin";
    // 3 << 20 bytes is 3 MiB, which the tooltip shows as "3.00 MB". The long name is meant to make
    // the entry wider than the tree.
    const std::string strRep = m_dir.WriteFile("big/" + strLong, std::string(3 << 20, 'x'));
    const std::string strDup = m_dir.WriteFile("big2/" + strLong, std::string(3 << 20, 'x'));
    // UTIME_OMIT leaves the access time as it is and sets only the modification time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, strDup.c_str(), times, 0), 0);
    Report(strRep, strDup);
    m_pTree->expandAll();
    QTreeWidgetItem* pEntry = m_pTree->topLevelItem(0)->child(1);
    const QPoint pt = m_pTree->visualItemRect(pEntry).center();
    // A ToolTip help event sent to the viewport makes the view show the tooltip at once, without a
    // hover delay.
    QHelpEvent help(QEvent::ToolTip, pt, m_pTree->viewport()->mapToGlobal(pt));
    QApplication::sendEvent(m_pTree->viewport(), &help);
    // The expected time is formatted in local time with the same format, so the test does not
    // depend on the time zone.
    const std::string strTime = QDateTime::fromSecsSinceEpoch(1'700'000'000)
                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                    .toStdString();
    EXPECT_EQ(QToolTip::text().toStdString(), strDup + "\nSize: 3.00 MB\nModified: " + strTime);
    // Wider than the tree: the view scrolls sideways to show all of it (once the column has
    // been fitted to its entries).
    ASSERT_TRUE(WaitUntil([&] { return m_pTree->horizontalScrollBar()->maximum() > 0; }));
    QToolTip::hideText();
}

TEST_F(ManyFilesTest, OpenAndCopyPathKeepEveryByteOfTheName) {
    // The URLs of the file scheme that the dialog asks to open are collected in urls.m_urls.
    CUrlCatcher urls(QStringLiteral("file"));
    // A name that is not valid UTF-8.
    const std::string strOdd = m_dir.WriteFile("odd/na\xffme.txt", "odd");
    const std::string strRep = m_dir.WriteFile("rep.txt", "odd");
    Report(strRep, strOdd);
    m_pTree->expandAll();
    m_pTree->setCurrentItem(m_pTree->topLevelItem(0)->child(1));
    ClickMenu(QStringLiteral("Open"));
    ClickMenu(QStringLiteral("Open Containing Folder"));
    ASSERT_EQ(urls.m_urls.size(), 2u);
    // Every byte except '/' is percent-encoded, so the raw 0xFF byte has to show as %FF.
    EXPECT_EQ(urls.m_urls[0].toEncoded(QUrl::FullyEncoded).toStdString(),
              "file://" + QByteArray::fromStdString(strOdd).toPercentEncoding("/").toStdString());
    EXPECT_EQ(urls.m_urls[1].toEncoded(QUrl::FullyEncoded).toStdString(),
              "file://" +
                  QByteArray::fromStdString(m_dir / "odd").toPercentEncoding("/").toStdString());
    // A group under the menu: nothing to open.
    m_pTree->setCurrentItem(m_pTree->topLevelItem(0));
    // With a group under the menu, Open is disabled while Select Duplicates stays enabled.
    EXPECT_FALSE(MenuEntryEnabled(QStringLiteral("Open")));
    EXPECT_TRUE(MenuEntryEnabled(QStringLiteral("Select Duplicates")));

    m_pTree->expandAll();
    m_pTree->selectAll();
    ClickMenu(QStringLiteral("Copy Path"));
    // The text form holds one path per line, representative first, with each name decoded as
    // QFile::decodeName decodes it.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              strRep + "\n" + QFile::decodeName(QByteArray::fromStdString(strOdd)).toStdString());
    // Beside the text, file addresses that give back every byte of each path.
    const QMimeData* pData = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(pData, nullptr);
    ASSERT_TRUE(pData->hasUrls());
    std::vector<std::string> pasted;
    for (const QUrl& url : pData->urls())
        pasted.push_back(QByteArray::fromPercentEncoding(url.toEncoded(QUrl::FullyEncoded))
                             .mid(static_cast<qsizetype>(sizeof("file://") - 1))
                             .toStdString());
    EXPECT_EQ(pasted, (std::vector<std::string>{strRep, strOdd}));
    EXPECT_TRUE(Exists(pasted[1]));
    // The uri-list form carries the raw byte as %FF.
    EXPECT_NE(pData->data(QStringLiteral("text/uri-list")).indexOf("na%FFme.txt"), -1);
}

TEST_F(ManyFilesTest, ExpandAndCollapseAll) {
    MakeGroups(3, 2);
    ClickMenu(QStringLiteral("Expand All"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(m_pTree->topLevelItem(i)->isExpanded());
    ClickMenu(QStringLiteral("Collapse All"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_pTree->topLevelItem(i)->isExpanded());
}

// A path as the saved JSON holds it: a string, or {"hex": ...} for bytes that are no UTF-8.
std::string PathOf(const CJsonValue& value) {
    // A value that is not a string is an object whose "hex" field holds the path bytes in
    // hexadecimal.
    if (value.kind == CJsonValue::EKind::String)
        return value.strValue;
    return QByteArray::fromHex(QByteArray::fromStdString(value["hex"].strValue)).toStdString();
}

TEST_F(ManyFilesTest, SaveResultsWritesTheTreeAsJsonOrCsvWithExactPaths) {
    // MD5 is set before the reset, so "md5" is the method the saved JSON reports.
    CompareMethod = METHOD_MD5;
    Reset();
    const std::string strRep = m_dir.WriteFile("r.bin", "abc");
    const std::string strOdd = m_dir.WriteFile("na\xffme \"q\".bin", "abc");
    const std::string strGone = m_dir.WriteFile("gone.bin", "abc");
    const std::string strRep2 = m_dir.WriteFile("s.bin", "xy");
    const std::string strDup2 = m_dir.WriteFile("t.bin", "xy");
    Report(strRep, strOdd);
    Report(strRep, strGone);
    Report(strRep2, strDup2);
    // An entry deleted from the tree is not in the saved results.
    m_pTree->expandAll();
    // child(2) is strGone, the third entry of the first group in report order. Deleting it leaves
    // one duplicate in each group.
    m_pTree->setCurrentItem(m_pTree->topLevelItem(0)->child(2));
    {
        CBoxRecorder boxes;
        boxes.PresetAnswer(IDYES);
        Click(*m_pDlg, IDC_DELETE);
    }
    const std::string strJson = m_dir / "out.json";
    const std::string strCsv = m_dir / "out.CSV";
    for (const std::string& strFile : {strJson, strCsv}) {
        // The format follows the extension. The upper-case ".CSV" must still give CSV.
        SetSaveFileSource([strFile](QWidget*) { return QFile::decodeName(strFile.c_str()); });
        ClickMenu(QStringLiteral("Save Results..."));
    }
    const CJsonValue doc = ParseJson(ReadFileBytes(strJson));
    EXPECT_EQ(doc["method"].strValue, "md5");
    // Two duplicates remain, one per group.
    EXPECT_EQ(doc["duplicates"].nValue, 2);
    EXPECT_FALSE(doc["interrupted"].bValue);
    std::vector<std::vector<std::string>> saved;
    for (const CJsonValue& group : doc["groups"].items) {
        std::vector<std::string>& files = saved.emplace_back();
        for (const CJsonValue& file : group["files"].items)
            files.push_back(PathOf(file));
    }
    EXPECT_EQ(saved, (std::vector<std::vector<std::string>>{{strRep, strOdd}, {strRep2, strDup2}}));
    EXPECT_EQ(doc["groups"].items[0]["size"].nValue, 3);

    // In the CSV, every path is quoted, each embedded quote is doubled and the raw 0xFF byte is
    // kept. Groups are numbered from 1.
    EXPECT_EQ(ReadFileBytes(strCsv), "group,size,path\n1,3,\"" + strRep + "\"\n1,3,\"" +
                                         m_dir.Path() + "/na\xffme \"\"q\"\".bin\"\n2,2,\"" +
                                         strRep2 + "\"\n2,2,\"" + strDup2 + "\"\n");
    CompareMethod = METHOD_NAME;

    // A file that cannot be made: the user is told why, and nothing else happens.
    CBoxRecorder boxes;
    // The parent folder does not exist, so the save fails with ENOENT.
    const std::string strNowhere = m_dir / "missing/out.json";
    SetSaveFileSource([strNowhere](QWidget*) { return QString::fromStdString(strNowhere); });
    ClickMenu(QStringLiteral("Save Results..."));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The results could not be saved to " +
                                                      strNowhere + ": " + ErrnoText(ENOENT) + "."});
    // Cancelled: nothing written, nothing said.
    SetSaveFileSource([](QWidget*) { return QString(); });
    ClickMenu(QStringLiteral("Save Results..."));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(ManyFilesTest, ProgressIsBusyWhileCountingThenCountsScannedFiles) {
    auto* pBar = GetDlgItemAs<QProgressBar>(*m_pDlg, IDC_PROGRESS);
    // nLParam carries the counted number of files. A count of 0 means no count is known yet.
    const auto reset = [this](std::int64_t nCount) {
        CSearchMessage msg(UWM_RESET_RESULTS);
        msg.nLParam = nCount;
        SendSearchMessage(*m_pDlg, std::move(msg));
    };
    const auto scanned = [this](int nFiles) {
        for (int i = 0; i < nFiles; ++i)
            SendSearchMessage(*m_pDlg, CSearchMessage(UWM_FILE_SCANNED, NumberedName("/x/", i)));
    };
    // Before the count: busy (no end known), however many files are scanned.
    reset(0);
    scanned(2);
    // With maximum 0, the bar shows busy and hides its text.
    EXPECT_EQ(pBar->maximum(), 0);
    EXPECT_FALSE(pBar->isTextVisible());
    const struct {
        std::int64_t nCount;
        int nScanned;
        int nValue;
        int nMaximum;
        const char* pszText;
    } cases[] = {
        {5, 3, 3, 5, "3 of 5 files"},
        // More files than counted (added between the passes): the bar stays full.
        {2, 4, 2, 2, "2 of 2 files"},
        {0, 1, 0, 1, "0 of 0 files"},
        // The bar moves in steps of half a percent of a count this large.
        {5'000'000'000, 1, 0, INT_MAX, "0 of 5000000000 files"},
        {1000, 7, 5, 1000, "5 of 1000 files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nCount);
        // Each case starts over with a reset that carries its count.
        reset(c.nCount);
        scanned(c.nScanned);
        EXPECT_EQ(pBar->value(), c.nValue);
        EXPECT_EQ(pBar->maximum(), c.nMaximum);
        EXPECT_TRUE(pBar->isTextVisible());
        EXPECT_EQ(pBar->text().toStdString(), c.pszText);
    }
}

TEST_F(ManyFilesTest, ProgressSaysPausedWhilePaused) {
    // Fifty files with equal contents give the search something to scan.
    for (int i = 0; i < 50; ++i)
        m_dir.WriteFile(NumberedName("p/f", i), "same");
    auto* pBar = GetDlgItemAs<QProgressBar>(*m_pDlg, IDC_PROGRESS);
    CBoxRecorder boxes;
    SetFolderText(*m_pDlg, m_dir / "p");
    Click(*m_pDlg, IDC_START);
    // Pause right after Start has to show "Paused" at once. The second click resumes the search.
    Click(*m_pDlg, IDC_PAUSE);
    EXPECT_EQ(pBar->text().toStdString(), "Paused");
    EXPECT_TRUE(pBar->isTextVisible());
    Click(*m_pDlg, IDC_PAUSE);
    EXPECT_NE(pBar->text().toStdString(), "Paused");
    ASSERT_TRUE(WaitUntil([&] { return !m_pDlg->IsSearching(); }));
    // Once the search ends, the bar shows all 50 scanned files of the 50 counted.
    EXPECT_EQ(pBar->text().toStdString(), "50 of 50 files");
    EXPECT_EQ(pBar->value(), 50);
}

TEST_F(ManyFilesTest, KeyboardReachesTheMethodButtonsAndEveryControlHasAName) {
    // Tab from the folder field reaches the checked method button; the arrows move among them.
    GetDlgItem(*m_pDlg, IDC_FOLDER)->setFocus(Qt::TabFocusReason);
    bool bReached = false;
    // Up to 30 Tab presses are allowed. Of the method buttons, the checked one takes the focus.
    for (int i = 0; i < 30 && !bReached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        bReached = QApplication::focusWidget() == GetDlgItem(*m_pDlg, IDC_BY_NAME);
    }
    ASSERT_TRUE(bReached);
    // The arrow keys move the focus among the method buttons.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), GetDlgItem(*m_pDlg, IDC_BY_CRC));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), GetDlgItem(*m_pDlg, IDC_BY_NAME));

    // The folder label's buddy is the folder field.
    EXPECT_EQ(GetDlgItemAs<QLabel>(*m_pDlg, IDC_FOLDER_LABEL)->buddy(),
              GetDlgItem(*m_pDlg, IDC_FOLDER));
    // Every listed control must carry an accessible name that is not empty.
    for (const int nID :
         {IDC_BROWSE,   IDC_FOLDER,   IDC_SUBFOLDERS,   IDC_QUICK_SEARCH, IDC_BY_NAME, IDC_BY_CRC,
          IDC_BY_BYTES, IDC_BY_MD5,   IDC_START,        IDC_STOP,         IDC_PAUSE,   IDC_RESULTS,
          IDC_STATUS,   IDC_PROGRESS, IDC_FOLDER_LABEL, IDC_METHOD_LABEL, IDC_CLOSE,   IDC_DELETE,
          IDC_COPY,     IDC_MOVE,     IDC_WEBLINK,      IDC_ABOUT})
        EXPECT_FALSE(GetDlgItem(*m_pDlg, nID)->accessibleName().isEmpty()) << nID;
    EXPECT_EQ(GetDlgItem(*m_pDlg, IDC_DELETE)->accessibleName().toStdString(), "Delete");
}

} // namespace
