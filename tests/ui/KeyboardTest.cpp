// The window from the keyboard and to assistive tools: Tab follows the layout, Shift+F10 opens
// the list's menu, the method buttons are radio buttons, the list's column has a name, and the
// Copy/Move dialog opens with the focus in its folder field.
#include "res/ResourceIds.h"
#include "search/SearchMessages.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/CopyMoveDlg.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

namespace {

class KeyboardTest : public CShownDialogTest {
protected:
    QWidget* Item(int nID) const { return GetDlgItem(*m_pDlg, nID); }
    void Report(const std::string& strRep, const std::string& strDup) {
        SendSearchMessage(*m_pDlg, CSearchMessage(UWM_DUPLICATE_FOUND, strRep, strDup));
    }
};

TEST_F(KeyboardTest, TabFollowsTheLayoutWithCloseLast) {
    CTempDir dir;
    Report(dir.WriteFile("a.txt", "x"), dir.WriteFile("b/a.txt", "x"));
    // With a file entry chosen, the actions on it take their turn after the list.
    auto* pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
    pTree->expandAll();
    pTree->setCurrentItem(pTree->topLevelItem(0)->child(1));
    Item(IDC_FOLDER)->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == visited.front())
            break;
        visited.push_back(QApplication::focusWidget());
    }
    // Stop and Pause wait for a search; of the method buttons the checked one takes the focus.
    const std::vector<QWidget*> expected{
        Item(IDC_FOLDER),       Item(IDC_BROWSE),  Item(IDC_SUBFOLDERS), Item(IDC_QUICK_SEARCH),
        Item(IDC_DIGEST_CACHE), Item(IDC_BY_NAME), Item(IDC_START),      Item(IDC_RESULTS),
        Item(IDC_DELETE),       Item(IDC_COPY),    Item(IDC_MOVE),       Item(IDC_ABOUT),
        Item(IDC_CLOSE),
    };
    EXPECT_EQ(visited, expected);
}

TEST_F(KeyboardTest, ShiftF10OpensTheListsMenu) {
    CTempDir dir;
    Report(dir.WriteFile("a.txt", "x"), dir.WriteFile("b/a.txt", "x"));
    auto* pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
    pTree->setFocus();
    pTree->setCurrentItem(pTree->topLevelItem(0));
    QTest::keyClick(pTree, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return m_pDlg->ResultsMenu()->isVisible(); }));
    m_pDlg->ResultsMenu()->close();
}

TEST_F(KeyboardTest, AssistiveToolsSeeRadioButtonsAndANamedColumn) {
    for (int nID : {IDC_BY_NAME, IDC_BY_CRC, IDC_BY_BYTES, IDC_BY_MD5}) {
        QAccessibleInterface* pAccessible = QAccessible::queryAccessibleInterface(Item(nID));
        ASSERT_NE(pAccessible, nullptr);
        EXPECT_EQ(pAccessible->role(), QAccessible::RadioButton) << nID;
    }
    auto* pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
    EXPECT_EQ(pTree->headerItem()->text(0).toStdString(), "Path");
    // Still one choice at a time.
    Click(*m_pDlg, IDC_BY_MD5);
    Click(*m_pDlg, IDC_BY_MD5);
    EXPECT_TRUE(GetDlgItemAs<QAbstractButton>(*m_pDlg, IDC_BY_MD5)->isChecked());
    EXPECT_FALSE(GetDlgItemAs<QAbstractButton>(*m_pDlg, IDC_BY_NAME)->isChecked());
}

TEST_F(KeyboardTest, CopyMoveDialogOpensWithTheFocusInItsFolderField) {
    CTempDir dir;
    Report(dir.WriteFile("a.txt", "x"), dir.WriteFile("b/a.txt", "x"));
    auto* pTree = GetDlgItemAs<QTreeWidget>(*m_pDlg, IDC_RESULTS);
    pTree->expandAll();
    for (const bool bMany : {false, true}) {
        pTree->setCurrentItem(pTree->topLevelItem(0)->child(1));
        if (bMany)
            pTree->topLevelItem(0)->child(0)->setSelected(true);
        CModalDriver driver;
        QWidget* pFocus = nullptr;
        QWidget* pField = nullptr;
        driver.Then([&](QWidget* pModal) {
            auto* pCopy = dynamic_cast<CCopyMoveDlg*>(pModal);
            if (!pCopy)
                return false;
            pFocus = pCopy->focusWidget();
            pField = GetDlgItem(*pCopy, IDC_DEST_FOLDER);
            Button(*pCopy, IDCANCEL)->click();
            return true;
        });
        Click(*m_pDlg, IDC_COPY);
        ASSERT_TRUE(driver.Done());
        EXPECT_EQ(pFocus, pField) << (bMany ? "many" : "one");
    }
}

} // namespace
