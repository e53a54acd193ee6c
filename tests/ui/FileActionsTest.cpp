// Delete, Copy and Move on the selected duplicate, through the real buttons and the real
// Copy/Move dialog, on fixture files.
#include "actions/VerifiedAction.h"
#include "engine/CompareMethod.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIdentity.h"
#include "res/ResourceIds.h"
#include "search/SearchMessages.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CopyMoveDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"
#include "ui/FolderPicker.h"
#include "ui/SearchEvent.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

// Drives the main finder window through its real Delete, Copy and Move buttons on fixture files
// and checks the results on disk, in the result tree and in DuplicateCount. Duplicates are fed in
// as UWM_DUPLICATE_FOUND messages, or in one test come from a real search. CBoxRecorder captures
// and answers message boxes, CModalDriver runs a step on the modal dialog once it opens, and
// CFolderPicker::SetFolderSource stands in for the folder browser. The two path-joining helpers
// are checked directly against tables of cases. Exists uses lstat, so a dangling symbolic link
// still counts as present.
bool Exists(const std::string& strPath) {
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0;
}

TEST(TransferTarget, JoinsFolderAndFileName) {
    // Only the last name of the source path is joined to the folder. A trailing slash on the
    // folder is not doubled, and a source with no slash is used whole.
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"/dest", "/src/a.txt"}, "/dest/a.txt"},
        {{"/dest/", "/src/a.txt"}, "/dest/a.txt"},
        {{"/", "/src/sub/b.bin"}, "/b.bin"},
        {{"/dest", "plain"}, "/dest/plain"},
        // Backslashes are ordinary bytes of a name here.
        {{"/dest", "/src/x\\y.txt"}, "/dest/x\\y.txt"},
    };
    for (const auto& [input, pszExpected] : cases)
        EXPECT_EQ(TransferTargetPath(input.first, input.second), pszExpected);
}

// The source's path below the searched root is kept under the destination, and a trailing slash on
// the root changes nothing. The file name alone is used when the source is not below the root by
// whole path components, when the root is empty, or when the path contains "..".
TEST(TransferTarget, ManyFilesKeepTheirPathsBelowTheSearchedFolder) {
    const struct {
        const char* pszFolder;
        const char* pszSource;
        const char* pszRoot;
        const char* pszExpected;
    } cases[] = {
        {"/dest", "/photos/2020/a.jpg", "/photos", "/dest/2020/a.jpg"},
        {"/dest/", "/photos/2020/x/a.jpg", "/photos/", "/dest/2020/x/a.jpg"},
        {"/dest", "/a.jpg", "/", "/dest/a.jpg"},
        {"/dest", "/photos/a.jpg", "/photos", "/dest/a.jpg"},
        // Not under the searched folder (a name that only begins like it), or no search: the
        // file name alone.
        {"/dest", "/photos-old/a.jpg", "/photos", "/dest/a.jpg"},
        {"/dest", "/elsewhere/b/a.jpg", "/photos", "/dest/a.jpg"},
        {"/dest", "/photos/b/a.jpg", "", "/dest/a.jpg"},
        // A path that would climb out of the destination keeps its name alone.
        {"/dest", "/photos/../etc/a.jpg", "/photos", "/dest/a.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatchTargetPath(c.pszFolder, c.pszSource, c.pszRoot), c.pszExpected)
            << c.pszSource;
}

// Copy and Move of many files after a real search: each keeps its path below the searched
// folder, so same-named duplicates from different folders all arrive.
TEST(TransferMany, SameNamedFilesKeepTheirFoldersAndAllArrive) {
    // Runs the same scenario twice on fresh temporary trees, once copying and once moving.
    for (const bool bCopy : {true, false}) {
        SCOPED_TRACE(bCopy ? "copy" : "move");
        ResetSearchEvents();
        CTempDir dir;
        // Three files with identical content, all named f.txt, in tree/a, tree/b and tree/c/d. A
        // byte-by-byte search puts them in one group of a representative and two duplicates.
        for (const char* pszSub : {"a", "b", "c/d"})
            dir.WriteFile(std::string("tree/") + pszSub + "/f.txt", "same");
        const std::string strDest = dir.MakeDir("dest");
        CFinderDlg dlg;
        dlg.show();
        CBoxRecorder boxes;
        SetFolderText(dlg, dir / "tree");
        GetDlgItemAs<QAbstractButton>(dlg, IDC_SUBFOLDERS)->setChecked(true);
        GetDlgItemAs<QAbstractButton>(dlg, IDC_BY_BYTES)->setChecked(true);
        Click(dlg, IDC_START);
        // The search runs on its own; the pass stops here if it never finishes.
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsSearching(); }));
        dlg.SelectDuplicates();
        CModalDriver driver;
        // The step acts only on a CCopyMoveDlg and returns false for any other window without
        // touching it.
        driver.Then([&](QWidget* pModal) {
            auto* pCopyMove = dynamic_cast<CCopyMoveDlg*>(pModal);
            if (!pCopyMove)
                return false;
            GetDlgItemAs<QLineEdit>(*pCopyMove, IDC_DEST_FOLDER)
                ->setText(QString::fromStdString(strDest));
            // IDC_DO_COPY is the transfer button for both Copy and Move; only its label differs.
            Button(*pCopyMove, IDC_DO_COPY)->click();
            return true;
        });
        Click(dlg, bCopy ? IDC_COPY : IDC_MOVE);
        ASSERT_TRUE(driver.Done());
        // "2 of 2" counts the two duplicates; the representative tree/a/f.txt is not transferred.
        EXPECT_EQ(boxes.Texts().back(), bCopy ? "2 of 2 files copied." : "2 of 2 files moved.");
        EXPECT_EQ(ReadFileBytes(strDest + "/b/f.txt"), "same");
        EXPECT_EQ(ReadFileBytes(strDest + "/c/d/f.txt"), "same");
        // A copy leaves the source in place; a move removes it.
        EXPECT_EQ(Exists(dir / "tree/b/f.txt"), bCopy);
        EXPECT_TRUE(Exists(dir / "tree/a/f.txt"));
    }
    ResetSearchEvents();
}

// SetUp writes a.txt with copies in sub1 and sub2, and b.txt with a copy in sub1, each holding 4
// bytes. Reporting them gives Group(0) with children rep, sub1/a.txt, sub2/a.txt, and Group(1)
// with children rep, sub1/b.txt.
class FileActionsTest : public CUiTest {
protected:
    void SetUp() override {
        CUiTest::SetUp();
        m_strRepA = m_dir.WriteFile("a.txt", "same");
        m_strA1 = m_dir.WriteFile("sub1/a.txt", "same");
        m_strA2 = m_dir.WriteFile("sub2/a.txt", "same");
        m_strRepB = m_dir.WriteFile("b.txt", "bb");
        m_strB1 = m_dir.WriteFile("sub1/b.txt", "bb");
        m_pDlg = std::make_unique<CFinderDlg>();
        m_pDlg->show();
        // Key and focus events in later steps need the window to be on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDlg.get()));
        m_pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
        Report(m_strRepA, m_strA1);
        Report(m_strRepA, m_strA2);
        Report(m_strRepB, m_strB1);
    }
    void TearDown() override {
        // The folder source is static, so it is cleared before the dialog goes; otherwise a picker
        // installed by this test would answer in the next one.
        CFolderPicker::SetFolderSource({});
        m_pDlg.reset();
        CUiTest::TearDown();
    }

    void Report(const std::string& strRep, const std::string& strDup) {
        // Sends the same message a search worker would send for one duplicate of a representative.
        SendSearchMessage(*m_pDlg, CSearchMessage(UWM_DUPLICATE_FOUND, strRep, strDup));
    }
    // Empties the result tree and the duplicate count, so the next Report starts Group(0).
    void Reset() { SendSearchMessage(*m_pDlg, CSearchMessage(UWM_RESET_RESULTS)); }
    QTreeWidgetItem* Group(int i) const { return m_pTree->topLevelItem(i); }
    void Select(QTreeWidgetItem* pItem) { m_pTree->setCurrentItem(pItem); }
    std::string Label(int i) const { return Group(i)->text(0).toStdString(); }
    static void PickFolder(const std::string& strFolder) {
        // strFolder is captured by value because the source is called long after PickFolder
        // returns.
        CFolderPicker::SetFolderSource([strFolder](QWidget*, QFileDialog::Options) {
            return QUrl::fromLocalFile(QString::fromStdString(strFolder));
        });
    }
    // Runs fnAct on the Copy/Move dialog as soon as it is open; the step closes it afterwards.
    void OnCopyMoveDialog(CModalDriver& driver, std::function<void(CCopyMoveDlg&)> fnAct) {
        driver.Then([fnAct](QWidget* pModal) {
            auto* pDlg = dynamic_cast<CCopyMoveDlg*>(pModal);
            if (!pDlg)
                return false;
            fnAct(*pDlg);
            // fnAct may already have closed the dialog, by Escape, Close or Enter, so Cancel is
            // clicked only if it is still showing.
            if (pDlg->isVisible())
                Button(*pDlg, IDCANCEL)->click();
            return true;
        });
    }

    CTempDir m_dir;
    std::string m_strRepA, m_strA1, m_strA2, m_strRepB, m_strB1;
    std::unique_ptr<CFinderDlg> m_pDlg;
    // Owned by m_pDlg; valid only while the dialog lives.
    QTreeWidget* m_pTree = nullptr;
};

TEST_F(FileActionsTest, NoSelectionOrAGroupDoesNothing) {
    CBoxRecorder boxes;
    CModalDriver driver;
    bool bModalSeen = false;
    // Any modal window at all is recorded and closed, so the test can prove that none opened.
    driver.Then([&](QWidget* pModal) {
        bModalSeen = true;
        pModal->close();
        return true;
    });
    // An entry is made current and then the selection is cleared. The buttons keep the state a
    // file selection gave them, but no item is selected.
    Select(Group(0)->child(1));
    m_pTree->clearSelection();
    // The buttons stay enabled without a selection; a click does nothing.
    for (int nID : {IDC_DELETE, IDC_COPY, IDC_MOVE}) {
        ASSERT_TRUE(GetDlgItem(*m_pDlg, nID)->isEnabled());
        Click(*m_pDlg, nID);
    }
    ProcessEventsFor(50);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(bModalSeen);
    // All three duplicates are still listed.
    EXPECT_EQ(m_pDlg->DuplicateCount(), 3);
    // A group selected: the buttons are disabled and the actions unreachable.
    Select(Group(0));
    for (int nID : {IDC_DELETE, IDC_COPY, IDC_MOVE})
        EXPECT_FALSE(GetDlgItem(*m_pDlg, nID)->isEnabled());
}

TEST_F(FileActionsTest, DeleteAsksAndRemovesFileThenEntry) {
    CBoxRecorder boxes;
    Select(Group(0)->child(2));
    // Answering No must leave both the file and its entry.
    boxes.PresetAnswer(IDNO);
    Click(*m_pDlg, IDC_DELETE);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].strText, "Are you sure you want to delete the selected file?");
    EXPECT_EQ(boxes.Boxes()[0].strCaption, "Confirm");
    // The file is named under the question.
    EXPECT_EQ(boxes.Boxes()[0].strDetail, m_strA2);
    EXPECT_TRUE(Exists(m_strA2));
    EXPECT_EQ(Group(0)->childCount(), 3);

    // In a larger group only the entry goes and the label counts one less.
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    EXPECT_FALSE(Exists(m_strA2));
    EXPECT_EQ(Group(0)->childCount(), 2);
    // After the delete the group holds the representative and one duplicate; the 4-byte size
    // appears as 0.004 KB.
    EXPECT_EQ(Label(0), "1 duplicates of size 0.004 KB");
    EXPECT_EQ(m_pDlg->DuplicateCount(), 2);

    // A group of two goes with its remaining entry.
    Select(Group(1)->child(1));
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    EXPECT_FALSE(Exists(m_strB1));
    EXPECT_TRUE(Exists(m_strRepB));
    EXPECT_EQ(m_pTree->topLevelItemCount(), 1);
    EXPECT_EQ(m_pDlg->DuplicateCount(), 1);
    // Three questions and no further box: a successful delete shows nothing after its
    // confirmation.
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

// What happened to the files between the search and the Delete, and what the Delete of the
// group's second entry (sub1/a.txt) must then do.
struct CDeleteCase {
    const char* pszName;
    // The CompareMethod in force while the case runs.
    int nMethod;
    // Changes the temporary tree after the duplicates were reported and before Delete is clicked.
    std::function<void(const CTempDir&)> fnChange;
    // The second box's text: a warning (the entry and the file stay) or, for a file already
    // gone, the information that its entry left.
    std::string strBox;
    EBoxIcon icon;
    // Whether the entry leaves the tree; the file itself is never deleted in these cases.
    bool bEntryLeaves;
};

TEST_F(FileActionsTest, DeleteChecksTheFileAndTheCopiesThatRemain) {
    // Expected texts come from ActionResultText itself, so the test follows the program's wording
    // for each refusal.
    const std::string strChanged = ActionResultText({EActionCheck::FileChanged, 0}, "deleted");
    const std::string strNoCopy = ActionResultText({EActionCheck::NoOtherCopy, 0}, "deleted");
    const std::string strPath = ActionResultText({EActionCheck::PathChanged, 0}, "deleted");
    const std::string strGone =
        "The file was already gone; its entry has been taken out of the list.";
    // Replacing sub1 with a link to outside makes the path reach a file of the same content
    // through a different folder. Replacing the other copies with hard links of the target leaves
    // no independent copy. Changing the representative and removing sub2 also leaves none.
    const CDeleteCase cases[] = {
        {"AlreadyGone", METHOD_NAME,
         [](const CTempDir& d) { ::unlink((d / "sub1/a.txt").c_str()); }, strGone,
         EBoxIcon::Information, true},
        {"FolderAlreadyGone", METHOD_BYTES,
         [](const CTempDir& d) { std::filesystem::remove_all(d / "sub1"); }, strGone,
         EBoxIcon::Information, true},
        {"FileChanged", METHOD_NAME, [](const CTempDir& d) { d.WriteFile("sub1/a.txt", "other!"); },
         strChanged, EBoxIcon::Warning, false},
        {"ParentFolderSwappedForALink", METHOD_NAME,
         [](const CTempDir& d) {
             ::rename((d / "sub1").c_str(), (d / "old").c_str());
             ::symlink((d / "outside").c_str(), (d / "sub1").c_str());
         },
         strPath, EBoxIcon::Warning, false},
        {"RepresentativeChangedDuplicateDeleted", METHOD_BYTES,
         [](const CTempDir& d) {
             d.WriteFile("a.txt", "changed");
             ::unlink((d / "sub2/a.txt").c_str());
         },
         strNoCopy, EBoxIcon::Warning, false},
        {"OtherCopiesAreHardLinksOfIt", METHOD_MD5,
         [](const CTempDir& d) {
             for (const char* pszOther : {"a.txt", "sub2/a.txt"}) {
                 ::unlink((d / pszOther).c_str());
                 ::link((d / "sub1/a.txt").c_str(), (d / pszOther).c_str());
             }
         },
         strNoCopy, EBoxIcon::Warning, false},
    };
    for (const CDeleteCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        const std::string strRep = dir.WriteFile("a.txt", "same");
        const std::string strTarget = dir.WriteFile("sub1/a.txt", "same");
        const std::string strOther = dir.WriteFile("sub2/a.txt", "same");
        const std::string strOutside = dir.WriteFile("outside/a.txt", "same");
        // CompareMethod is global; it is restored to METHOD_NAME after the loop so later tests see
        // the default.
        CompareMethod = c.nMethod;
        // Drops the fixture's groups so Group(0) is this case's group.
        Reset();
        Report(strRep, strTarget);
        Report(strRep, strOther);
        // strBefore holds the content before the change; strAfterChange is what must still stand
        // at the path after the refused delete.
        const std::string strBefore = ReadFileBytes(strTarget);
        c.fnChange(dir);
        const std::string strAfterChange = ReadFileBytes(strTarget);
        CBoxRecorder boxes;
        Select(Group(0)->child(1));
        boxes.PresetAnswer(IDYES);
        Click(*m_pDlg, IDC_DELETE);
        // One box for the question and one for the result.
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].strText, c.strBox);
        EXPECT_EQ(boxes.Boxes()[1].icon, c.icon);
        EXPECT_EQ(m_pDlg->DuplicateCount(), c.bEntryLeaves ? 1 : 2);
        EXPECT_EQ(Group(0)->childCount(), c.bEntryLeaves ? 2 : 3);
        // Nothing was deleted: whatever stands at the path now is still there, and neither the
        // file the search never saw nor the swapped-away folder was touched.
        EXPECT_EQ(ReadFileBytes(strTarget), strAfterChange);
        EXPECT_EQ(ReadFileBytes(strOutside), "same");
        // Only the swapped-folder case has old/; there the original file must be untouched.
        if (Exists(dir / "old/a.txt")) {
            EXPECT_EQ(ReadFileBytes(dir / "old/a.txt"), strBefore);
        }
    }
    CompareMethod = METHOD_NAME;
}

// The worker records each file's identity as it reports it; a file changed before the report
// is even handled is refused, though it exists and has the same name.
TEST_F(FileActionsTest, DeleteComparesWithTheIdentityTheSearchRecorded) {
    CBoxRecorder boxes;
    const std::string strRep = m_dir.WriteFile("r/x.txt", "xx");
    const std::string strDup = m_dir.WriteFile("d/x.txt", "xx");
    CSearchMessage msg(UWM_DUPLICATE_FOUND, strRep, strDup);
    // Records both identities as the worker would, before the file is replaced.
    ASSERT_TRUE(FileIdentityOf(strRep, msg.idWParam));
    ASSERT_TRUE(FileIdentityOf(strDup, msg.idLParam));
    // Replaced by another file of the same content before the dialog sees the report.
    const std::string strNew = m_dir.WriteFile("d/new.txt", "xx");
    // rename puts a different file with the same content and name at the path, so its identity no
    // longer matches the recorded one.
    ASSERT_EQ(::rename(strNew.c_str(), strDup.c_str()), 0);
    SendSearchMessage(*m_pDlg, std::move(msg));
    // The fixture's groups are also listed, so this group is found by its representative's path.
    QTreeWidgetItem* pGroup = m_pDlg->FindGroup(strRep);
    ASSERT_NE(pGroup, nullptr);
    Select(pGroup->child(1));
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].strText,
              ActionResultText({EActionCheck::FileChanged, 0}, "deleted"));
    EXPECT_TRUE(Exists(strDup));
    EXPECT_EQ(pGroup->childCount(), 2);
}

TEST_F(FileActionsTest, CopyIntoAPickedFolderNeverOverwrites) {
    CBoxRecorder boxes;
    CModalDriver driver;
    const std::string strDest = m_dir.MakeDir("dest");
    Select(Group(0)->child(1));
    // The transfer button starts disabled until a destination is given.
    OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Copy");
        EXPECT_EQ(WidgetText(dlg, IDC_DO_COPY), "Copy File");
        EXPECT_FALSE(GetDlgItem(dlg, IDC_DO_COPY)->isEnabled());
        // Cancelled, then an item without a path: still no destination.
        CFolderPicker::SetFolderSource([](QWidget*, QFileDialog::Options) { return QUrl(); });
        Button(dlg, IDC_DEST_BROWSE)->click();
        CFolderPicker::SetFolderSource([](QWidget*, QFileDialog::Options) {
            return QUrl(QStringLiteral("sftp://host.example/x"));
        });
        Button(dlg, IDC_DEST_BROWSE)->click();
        EXPECT_FALSE(GetDlgItem(dlg, IDC_DO_COPY)->isEnabled());
        EXPECT_EQ(WidgetText(dlg, IDC_DEST_FOLDER), "");

        PickFolder(strDest);
        Button(dlg, IDC_DEST_BROWSE)->click();
        EXPECT_TRUE(GetDlgItem(dlg, IDC_DO_COPY)->isEnabled());
        EXPECT_EQ(WidgetText(dlg, IDC_DEST_FOLDER), strDest);
        Button(dlg, IDC_DO_COPY)->click();
        // The same folder again: the copy made a moment ago is not overwritten.
        m_dir.WriteFile("dest/a.txt", "changed");
        // The second copy must fail with EEXIST and leave the changed content as it is.
        Button(dlg, IDC_DO_COPY)->click();
    });
    Click(*m_pDlg, IDC_COPY);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "The shell did not return a path for the selected item.",
                                 "File copied successfully",
                                 "The file could not be copied: " + ErrnoText(EEXIST) + ".",
                             }));
    EXPECT_EQ(ReadFileBytes(strDest + "/a.txt"), "changed");
    EXPECT_TRUE(Exists(m_strA1));
    // A copy never changes the tree.
    EXPECT_EQ(Group(0)->childCount(), 3);
    EXPECT_EQ(m_pDlg->DuplicateCount(), 3);
}

TEST_F(FileActionsTest, TransferUsesTheFolderTheFieldShows) {
    CBoxRecorder boxes;
    CModalDriver driver;
    const std::string strPicked = m_dir.MakeDir("picked");
    const std::string strTyped = m_dir.MakeDir("typed");
    Select(Group(1)->child(1));
    OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
        // The picked folder fills the field, but the text typed over it is what the copy uses.
        PickFolder(strPicked);
        Button(dlg, IDC_DEST_BROWSE)->click();
        auto* pEdit = GetDlgItemAs<QLineEdit>(dlg, IDC_DEST_FOLDER);
        pEdit->setText(QString::fromStdString(strTyped));
        Button(dlg, IDC_DO_COPY)->click();
        pEdit->clear();
        Button(dlg, IDC_DO_COPY)->click();
        pEdit->setText(QString::fromStdString(m_dir / "missing"));
        Button(dlg, IDC_DO_COPY)->click();
        // A file is no folder.
        pEdit->setText(QString::fromStdString(m_strRepA));
        Button(dlg, IDC_DO_COPY)->click();
    });
    Click(*m_pDlg, IDC_COPY);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "File copied successfully",
                                 "Please select a destination folder.",
                                 "The destination folder doesn't exist.",
                                 "The destination folder doesn't exist.",
                             }));
    EXPECT_EQ(ReadFileBytes(strTyped + "/b.txt"), "bb");
    EXPECT_FALSE(Exists(strPicked + "/b.txt"));
}

TEST_F(FileActionsTest, MoveRemovesTheEntryOnlyWhenTheFileMoved) {
    CBoxRecorder boxes;
    const std::string strDest = m_dir.MakeDir("dest");
    // A file already named b.txt in the destination makes the first move fail.
    m_dir.WriteFile("dest/b.txt", "already here");
    Select(Group(1)->child(1));
    {
        // A move that fails (the name is taken), then Close: the entry stays.
        CModalDriver driver;
        OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
            EXPECT_EQ(dlg.windowTitle().toStdString(), "Move");
            EXPECT_EQ(WidgetText(dlg, IDC_DO_COPY), "Move File");
            EXPECT_FALSE(GetDlgItem(dlg, IDC_DO_COPY)->isEnabled());
            PickFolder(strDest);
            Button(dlg, IDC_DEST_BROWSE)->click();
            Button(dlg, IDC_DO_COPY)->click();
        });
        Click(*m_pDlg, IDC_MOVE);
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"The file could not be moved: " + ErrnoText(EEXIST) + "."});
    EXPECT_EQ(ReadFileBytes(strDest + "/b.txt"), "already here");
    EXPECT_TRUE(Exists(m_strB1));
    ASSERT_EQ(m_pTree->topLevelItemCount(), 2);
    {
        // Closed at once: nothing moved, the entry stays.
        CModalDriver driver;
        // Doing nothing lets the step's Cancel close the dialog.
        OnCopyMoveDialog(driver, [](CCopyMoveDlg&) {});
        Click(*m_pDlg, IDC_MOVE);
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(m_pTree->topLevelItemCount(), 2);

    Select(Group(0)->child(1));
    {
        CModalDriver driver;
        OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
            PickFolder(strDest);
            Button(dlg, IDC_DEST_BROWSE)->click();
            Button(dlg, IDC_DO_COPY)->click();
        });
        Click(*m_pDlg, IDC_MOVE);
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_EQ(boxes.Texts().back(), "File moved successfully");
    EXPECT_FALSE(Exists(m_strA1));
    EXPECT_EQ(ReadFileBytes(strDest + "/a.txt"), "same");
    EXPECT_EQ(Group(0)->childCount(), 2);
    // The group keeps the representative and sub2/a.txt, so one duplicate is left.
    EXPECT_EQ(Label(0), "1 duplicates of size 0.004 KB");
    EXPECT_EQ(m_pDlg->DuplicateCount(), 2);
}

TEST_F(FileActionsTest, MoveAcrossFileSystems) {
    struct stat stTemp {
    }, stShm{};
    // Runs only when /dev/shm is on a different device from the temporary folder, compared by
    // st_dev.
    if (::stat(m_dir.Path().c_str(), &stTemp) != 0 || ::stat("/dev/shm", &stShm) != 0 ||
        stTemp.st_dev == stShm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    char szDest[] = "/dev/shm/twinsift-move-XXXXXX";
    // mkdtemp replaces the X's with a unique name in place.
    ASSERT_NE(::mkdtemp(szDest), nullptr);
    CBoxRecorder boxes;
    CModalDriver driver;
    Select(Group(1)->child(1));
    OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
        PickFolder(szDest);
        Button(dlg, IDC_DEST_BROWSE)->click();
        Button(dlg, IDC_DO_COPY)->click();
    });
    Click(*m_pDlg, IDC_MOVE);
    const std::string strTarget = std::string(szDest) + "/b.txt";
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"File moved successfully"});
    EXPECT_FALSE(Exists(m_strB1));
    EXPECT_EQ(ReadFileBytes(strTarget), "bb");
    // With sub1/b.txt gone the b group has no duplicate left and disappears.
    EXPECT_EQ(m_pTree->topLevelItemCount(), 1);
    ::unlink(strTarget.c_str());
    ::rmdir(szDest);
}

TEST_F(FileActionsTest, EscapeClosesTheCopyMoveDialog) {
    CBoxRecorder boxes;
    CModalDriver driver;
    Select(Group(0)->child(1));
    bool bClosed = false;
    OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
        // Escape goes to the edit field, not to a button, and must still close the dialog without
        // any box.
        QTest::keyClick(GetDlgItem(dlg, IDC_DEST_FOLDER), Qt::Key_Escape);
        bClosed = !dlg.isVisible();
    });
    Click(*m_pDlg, IDC_COPY);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(bClosed);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Enter on a focused push button of the Copy/Move dialog clicks that button, never the
// dialog's default "Copy File"/"Move File".
TEST_F(FileActionsTest, EnterClicksTheFocusedButtonOfTheCopyMoveDialog) {
    enum class EFocus { Close, Browse, Transfer };
    struct Case {
        const char* pszName;
        EFocus focus;
        bool bMoved;
        bool bDialogOpen;
        int nBrowses;
    };
    // Close shuts the dialog. Browse opens the picker once and keeps the dialog. Transfer moves
    // the file and the dialog stays open.
    const Case cases[] = {
        {"Close", EFocus::Close, false, false, 0},
        {"Browse", EFocus::Browse, false, true, 1},
        {"Transfer", EFocus::Transfer, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Reset();
        // Each case writes under its own subfolder of the shared fixture folder so the files don't
        // collide.
        const std::string strRep = m_dir.WriteFile(std::string(c.pszName) + "/r.txt", "rr");
        const std::string strDup = m_dir.WriteFile(std::string(c.pszName) + "/s/r.txt", "rr");
        const std::string strDest = m_dir.MakeDir(std::string(c.pszName) + "/dest");
        Report(strRep, strDup);
        Select(Group(0)->child(1));
        CBoxRecorder boxes;
        CModalDriver driver;
        bool bOpenAfter = false;
        int nBrowses = 0;
        OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
            // A typed folder enables the transfer button; the browser is not needed.
            GetDlgItemAs<QLineEdit>(dlg, IDC_DEST_FOLDER)->setText(QString::fromStdString(strDest));
            ASSERT_TRUE(GetDlgItem(dlg, IDC_DO_COPY)->isEnabled());
            // The picker counts its calls and returns an empty URL, as on cancel; it captures
            // locals by reference, so it is cleared right after the modal.
            CFolderPicker::SetFolderSource([&](QWidget*, QFileDialog::Options) {
                ++nBrowses;
                return QUrl();
            });
            const int nID = c.focus == EFocus::Close    ? IDCANCEL
                            : c.focus == EFocus::Browse ? IDC_DEST_BROWSE
                                                        : IDC_DO_COPY;
            QWidget* pButton = GetDlgItem(dlg, nID);
            pButton->setFocus(Qt::TabFocusReason);
            QTest::keyClick(pButton, Qt::Key_Return);
            bOpenAfter = dlg.isVisible();
        });
        Click(*m_pDlg, IDC_MOVE);
        CFolderPicker::SetFolderSource({});
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(bOpenAfter, c.bDialogOpen);
        EXPECT_EQ(nBrowses, c.nBrowses);
        EXPECT_EQ(Exists(strDest + "/r.txt"), c.bMoved);
        EXPECT_EQ(Exists(strDup), !c.bMoved);
        // The moved duplicate was its group's only one, so the group leaves; otherwise the group
        // stays.
        EXPECT_EQ(m_pTree->topLevelItemCount(), c.bMoved ? 0 : 1);
    }
}

TEST_F(FileActionsTest, TypedFolderEnablesTheTransferButton) {
    CModalDriver driver;
    Select(Group(0)->child(1));
    std::vector<std::pair<std::string, bool>> seen;
    OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
        auto* pEdit = GetDlgItemAs<QLineEdit>(dlg, IDC_DEST_FOLDER);
        for (const std::string& strText :
             {m_dir / "missing", m_strRepA, std::string(), m_dir.Path()}) {
            pEdit->setText(QString::fromStdString(strText));
            // Records the enabled state after each text, in the order the texts are set.
            seen.emplace_back(strText, GetDlgItem(dlg, IDC_DO_COPY)->isEnabled());
        }
    });
    Click(*m_pDlg, IDC_COPY);
    EXPECT_TRUE(driver.Done());
    // Nothing but an existing folder enables it.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {m_dir / "missing", false},
                        {m_strRepA, false},
                        {"", false},
                        {m_dir.Path(), true},
                    }));
}

// Enter on a file entry opens the file and asks nothing: the results are never thrown away by
// a stray Enter.
TEST_F(FileActionsTest, EnterOnAFileEntryOpensItAndKeepsTheWindow) {
    CBoxRecorder boxes;
    CUrlCatcher opened(QStringLiteral("file"));
    Select(Group(0)->child(1));
    m_pTree->setFocus();
    // Two Enter presses must each open the file and neither may close the window.
    QTest::keyClick(m_pTree, Qt::Key_Return);
    QTest::keyClick(m_pTree, Qt::Key_Return);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(m_pDlg->isVisible());
    ASSERT_EQ(opened.m_urls.size(), 2u);
    // The opened URL is the selected duplicate sub1/a.txt.
    EXPECT_EQ(opened.m_urls[1].toLocalFile().toStdString(), m_strA1);
}

TEST_F(FileActionsTest, ResetDuringAModalWindowLeavesNoStaleEntry) {
    CBoxRecorder boxes;
    // Delete: the results are reset while the question is open.
    Select(Group(0)->child(1));
    // The hook runs when the confirmation box appears, so the results are reset while the question
    // is still open.
    boxes.m_fnOnBox = [&](const CBoxInfo&) { Reset(); };
    boxes.PresetAnswer(IDYES);
    Click(*m_pDlg, IDC_DELETE);
    // Cleared so later boxes don't reset the results again.
    boxes.m_fnOnBox = nullptr;
    EXPECT_FALSE(Exists(m_strA1));
    // The file is deleted, but no entry from the reset list comes back.
    EXPECT_EQ(m_pTree->topLevelItemCount(), 0);
    EXPECT_EQ(m_pDlg->DuplicateCount(), 0);

    // Move: the results are reset, and filled again, while the dialog is open.
    Report(m_strRepB, m_strB1);
    // After the reset, the B report makes b's group Group(0).
    Select(Group(0)->child(1));
    const std::string strDest = m_dir.MakeDir("dest");
    CModalDriver driver;
    OnCopyMoveDialog(driver, [&](CCopyMoveDlg& dlg) {
        // While the dialog is open, the list is replaced by a new group for a.txt and sub2/a.txt.
        Reset();
        Report(m_strRepA, m_strA2);
        PickFolder(strDest);
        Button(dlg, IDC_DEST_BROWSE)->click();
        Button(dlg, IDC_DO_COPY)->click();
    });
    Click(*m_pDlg, IDC_MOVE);
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(Exists(m_strB1));
    // The new group is untouched.
    ASSERT_EQ(m_pTree->topLevelItemCount(), 1);
    EXPECT_EQ(Group(0)->childCount(), 2);
    // The move of sub1/b.txt must not remove or change the new group's entries.
    EXPECT_EQ(m_pDlg->DuplicateCount(), 1);
}

} // namespace
