// The folder picker's three results, through a stand-in browser and through the real
// (non-native) folder dialog, and the "..." button of the main dialog.
#include "ui/FolderPicker.h"

#include "res/ResourceIds.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

namespace {

class FolderPickerTest : public CUiTest {
protected:
    void TearDown() override {
        // An empty function takes the installed folder source away again, so the next test neither
        // reaches a lambda that captures this fixture nor keeps the count of another test. The
        // tests that drive the real folder dialog depend on no source being set.
        CFolderPicker::SetFolderSource({});
        CUiTest::TearDown();
    }
    // Makes the browser return url and counts how often it was shown.
    void BrowserReturns(const QUrl& url) {
        // Each call replaces the source, but m_nShown keeps counting across replacements.
        // BrowseResults relies on this to expect exactly one showing per case.
        CFolderPicker::SetFolderSource([this, url](QWidget*, QFileDialog::Options options) {
            ++m_nShown;
            // Checked on every showing: the picker must ask for folders only, never for files.
            EXPECT_TRUE(options.testFlag(QFileDialog::ShowDirsOnly));
            return url;
        });
    }

    CTempDir m_dir;
    int m_nShown = 0;
};

// One row of BrowseResults: the URL the folder source hands back, and the BROWSE_ code that Browse
// must return for it.
struct BrowseCase {
    const char* pszName;
    QUrl url;
    int nResult;
};

TEST_F(FolderPickerTest, BrowseResults) {
    const std::string strFolder = m_dir.MakeDir("picked");
    // An empty URL counts as a cancel. A URL of another scheme has no local path, so it gives
    // BROWSE_NO_PATH. Local URLs succeed, the root "/" among them.
    const BrowseCase cases[] = {
        {"cancelled", QUrl(), BROWSE_CANCELLED},
        {"remote item", QUrl(QStringLiteral("sftp://host.example/srv/data")), BROWSE_NO_PATH},
        {"local folder", QUrl::fromLocalFile(QString::fromStdString(strFolder)), BROWSE_OK},
        {"root", QUrl::fromLocalFile(QStringLiteral("/")), BROWSE_OK},
    };
    for (const BrowseCase& browseCase : cases) {
        SCOPED_TRACE(browseCase.pszName);
        BrowserReturns(browseCase.url);
        // This preset text shows that Browse writes the output only on BROWSE_OK and leaves it
        // untouched otherwise.
        CString strPath = "unchanged";
        EXPECT_EQ(CFolderPicker().Browse(nullptr, &strPath), browseCase.nResult);
        if (browseCase.nResult == BROWSE_OK)
            EXPECT_EQ(strPath, browseCase.url.toLocalFile().toStdString());
        else
            EXPECT_EQ(strPath, "unchanged");
    }
    // Four cases, and the browser is shown once for each.
    EXPECT_EQ(m_nShown, 4);
}

TEST_F(FolderPickerTest, NullOutputShowsNothing) {
    BrowserReturns(QUrl::fromLocalFile(QString::fromStdString(m_dir.Path())));
    // With no output string, Browse returns BROWSE_NO_PATH before it shows anything, so the count
    // stays at 0.
    EXPECT_EQ(CFolderPicker().Browse(nullptr, nullptr), BROWSE_NO_PATH);
    EXPECT_EQ(m_nShown, 0);
}

TEST_F(FolderPickerTest, RealFolderDialogChoosesAndCancels) {
    const std::string strFolder = m_dir.MakeDir("chosen");
    for (const bool bAccept : {true, false}) {
        SCOPED_TRACE(bAccept ? "accepted" : "cancelled");
        CModalDriver driver;
        // The callback returns true only after it has acted on a QFileDialog. Done() is checked
        // after Browse has returned, to confirm this happened.
        driver.Then([&](QWidget* pModal) {
            auto* pDialog = qobject_cast<QFileDialog*>(pModal);
            if (!pDialog)
                return false;
            pDialog->setDirectory(QString::fromStdString(strFolder));
            if (bAccept)
                static_cast<QDialog*>(pDialog)->accept();
            else
                pDialog->reject();
            return true;
        });
        CString strPath = "before";
        const int nResult = CFolderPicker().Browse(nullptr, &strPath);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(nResult, bAccept ? BROWSE_OK : BROWSE_CANCELLED);
        // On accept, the result is the folder that setDirectory put in the dialog. On cancel, the
        // output keeps its earlier text.
        EXPECT_EQ(strPath, bAccept ? strFolder : "before");
    }
}

TEST_F(FolderPickerTest, BrowseButtonFillsTheFolderOrWarns) {
    CFinderDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    SetFolderText(dlg, "typed");

    CBoxRecorder boxes;
    // A cancel keeps the typed text in the field and raises no message box.
    BrowserReturns(QUrl());
    Click(dlg, IDC_BROWSE);
    EXPECT_EQ(WidgetText(dlg, IDC_FOLDER), "typed");
    EXPECT_TRUE(boxes.Boxes().empty());

    // A URL with no local path also leaves the field alone, but this time exactly one warning box
    // is raised.
    BrowserReturns(QUrl(QStringLiteral("sftp://host.example/x")));
    Click(dlg, IDC_BROWSE);
    EXPECT_EQ(WidgetText(dlg, IDC_FOLDER), "typed");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].strText, "The shell did not return a path for the selected item.");
    EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Warning);

    const std::string strFolder = m_dir.MakeDir("pick");
    BrowserReturns(QUrl::fromLocalFile(QString::fromStdString(strFolder)));
    // A local folder replaces the field's text and gives the field the focus. No further box
    // appears, so the count stays at one.
    Click(dlg, IDC_BROWSE);
    EXPECT_EQ(WidgetText(dlg, IDC_FOLDER), strFolder);
    EXPECT_EQ(dlg.focusWidget(), GetDlgItem(dlg, IDC_FOLDER));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(FolderPickerTest, StartFolderIsTheFieldsFolderOrItsNearestExistingParent) {
    const std::string strDeep = m_dir.MakeDir("a/b");
    const std::string strFile = m_dir.WriteFile("a/file.txt", "x");
    // Each pair is the field's text and the folder the dialog should open at. A missing tail
    // climbs to the deepest folder that exists. A file, or a path below a file, gives the file's
    // folder. "~" stands for the second argument. An absolute path that is missing everywhere
    // climbs to "/". Empty text, or a relative path that is missing, gives an empty string.
    const std::pair<std::string, std::string> cases[] = {
        {strDeep, strDeep},
        {strDeep + "/missing/more", strDeep},
        {strFile, m_dir / "a"},
        {strFile + "/below", m_dir / "a"},
        {"~", m_dir.Path()},
        {"~/a/b/gone", strDeep},
        {"/no-such-folder-anywhere/x", "/"},
        {"", ""},
        {"relative-and-missing", ""},
    };
    for (const auto& [strField, strExpected] : cases)
        EXPECT_EQ(BrowseStartFolder(strField, m_dir.Path()), strExpected) << strField;
}

TEST_F(FolderPickerTest, RealFolderDialogOpensAtTheFieldsFolder) {
    const std::string strFolder = m_dir.MakeDir("start/here");
    CModalDriver driver;
    std::string strShown;
    driver.Then([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<QFileDialog*>(pModal);
        if (!pDialog)
            return false;
        strShown = pDialog->directory().absolutePath().toStdString();
        pDialog->reject();
        return true;
    });
    // The field names a folder that has not been made yet, so the dialog has to open at its
    // existing parent, start/here.
    CString strPath = strFolder + "/not-yet-made";
    EXPECT_EQ(CFolderPicker().Browse(nullptr, &strPath), BROWSE_CANCELLED);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(strShown, strFolder);
}

} // namespace
