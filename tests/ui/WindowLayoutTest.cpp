// The main window at every size. Larger than its template, the tree takes the room and what is
// right of and below it moves along; lower, the tree gives up height and the buttons on its
// right close up; smaller still, the controls scroll. On any screen the window opens wholly on
// the screen with every control within reach (ctest also runs these tests on a 1366 x 768
// screen at 100 %, 150 % and 200 %).
#include "res/ResourceIds.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AnchoredLayout.h"
#include "ui/DialogBuilder.h"
#include "ui/FinderDlg.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTest>
#include <QWheelEvent>
#include <initializer_list>
#include <map>

namespace {

// The dialog's controls: its children but windows (the context menu), the scroll bars and the
// size grip.
std::vector<QWidget*> Controls(const QWidget& dlg) {
    std::vector<QWidget*> controls;
    for (QWidget* pChild : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!pChild->isWindow() && qobject_cast<QScrollBar*>(pChild) == nullptr &&
            qobject_cast<QSizeGrip*>(pChild) == nullptr)
            controls.push_back(pChild);
    return controls;
}

std::string NameOf(const QWidget* pControl) {
    const QString strName = pControl->objectName();
    return strName.isEmpty() ? "picture" : strName.toStdString();
}

class WindowLayoutTest : public CShownDialogTest {
protected:
    const CAnchoredLayout& Layout() const { return m_pDlg->Layout(); }
    QScrollBar* HBar() const { return Layout().HorizontalScrollBar(); }
    QScrollBar* VBar() const { return Layout().VerticalScrollBar(); }

    void ResizeTo(const QSize& size) {
        m_pDlg->resize(size);
        ASSERT_TRUE(WaitUntil([&] { return m_pDlg->size() == size; }));
    }
    // Where a control lies among all the controls, whatever the scroll bars show.
    QRect ContentRect(const QWidget* pControl) const {
        return pControl->geometry().translated(HBar()->value(), VBar()->value());
    }

    // Each control, given the focus as Tab gives it, lies wholly in view.
    void ExpectFocusBringsIntoView(std::initializer_list<int> ids) {
        m_pDlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pDlg.get()));
        for (const int nID : ids) {
            SCOPED_TRACE(nID);
            QWidget* pControl = GetDlgItem(*m_pDlg, nID);
            pControl->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(WaitUntil([&] { return pControl->hasFocus(); }));
            EXPECT_TRUE(Layout().Viewport().contains(pControl->geometry()));
        }
    }

    void ExpectNoOverlap() const {
        const std::vector<QWidget*> controls = Controls(*m_pDlg);
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << NameOf(controls[i]) << " overlaps " << NameOf(controls[j]);
    }

    // The scroll bars reach every control; with bFitsView, each control that takes input (one
    // with an identifier) but the tree also fits the view, so some scroll position shows it
    // whole.
    void ExpectEveryControlReachable(bool bFitsView) const {
        const QRect rcView = Layout().Viewport();
        const QRect rcRoom(QPoint(0, 0),
                           rcView.size() + QSize(HBar()->isVisible() ? HBar()->maximum() : 0,
                                                 VBar()->isVisible() ? VBar()->maximum() : 0));
        for (const QWidget* pControl : Controls(*m_pDlg)) {
            SCOPED_TRACE(NameOf(pControl));
            EXPECT_TRUE(rcRoom.contains(ContentRect(pControl)));
            if (bFitsView && !pControl->objectName().isEmpty() &&
                pControl != GetDlgItem(*m_pDlg, IDC_RESULTS)) {
                EXPECT_TRUE(pControl->width() <= rcView.width() &&
                            pControl->height() <= rcView.height());
            }
        }
        // The bars stay clear of the controls' view.
        for (const QScrollBar* pBar : {HBar(), VBar()}) {
            if (pBar->isVisible()) {
                EXPECT_FALSE(pBar->geometry().intersects(rcView));
            }
        }
    }
};

TEST_F(WindowLayoutTest, OpensWhollyOnItsScreenWithEveryControlReachable) {
    const QRect rcFree = m_pDlg->screen()->availableGeometry();
    // The window is fitted to its screen once its frame is known.
    ASSERT_TRUE(WaitUntil([&] { return rcFree.contains(m_pDlg->frameGeometry()); }))
        << "free area " << rcFree.width() << "x" << rcFree.height() << ", window "
        << m_pDlg->frameGeometry().width() << "x" << m_pDlg->frameGeometry().height();
    const QSize sizeFrame = m_pDlg->frameGeometry().size() - m_pDlg->size();
    const QSize sizeTemplate = Layout().TemplateSize();
    if (rcFree.width() >= sizeTemplate.width() + sizeFrame.width() &&
        rcFree.height() >= sizeTemplate.height() + sizeFrame.height()) {
        // Room enough: the template's size, nothing to scroll.
        EXPECT_EQ(m_pDlg->size(), sizeTemplate);
        EXPECT_FALSE(HBar()->isVisible());
        EXPECT_FALSE(VBar()->isVisible());
    } else {
        EXPECT_TRUE(HBar()->isVisible() || VBar()->isVisible());
    }
    ExpectEveryControlReachable(true);
    ExpectNoOverlap();

    // Tab brings each control it reaches into view.
    ExpectFocusBringsIntoView({IDC_CLOSE, IDC_FOLDER, IDC_ABOUT, IDC_QUICK_SEARCH, IDC_START});
}

TEST_F(WindowLayoutTest, GrowsShrinksAndScrollsAroundTheTemplate) {
    EXPECT_TRUE(m_pDlg->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const QSize sizeTemplate = Layout().TemplateSize();
    ResizeTo(sizeTemplate);
    EXPECT_FALSE(HBar()->isVisible());
    EXPECT_FALSE(VBar()->isVisible());
    std::map<int, QRect> before;
    const int ids[] = {IDC_RESULTS, IDC_START,        IDC_CLOSE,   IDC_DELETE,
                       IDC_STATUS,  IDC_PROGRESS,     IDC_WEBLINK, IDC_FOLDER,
                       IDC_BROWSE,  IDC_QUICK_SEARCH, IDC_BY_MD5,  IDC_ABOUT};
    for (int nID : ids)
        before[nID] = GetDlgItem(*m_pDlg, nID)->geometry();
    ExpectNoOverlap();

    // Larger: the tree takes the room, what is right of it moves right, what is below it moves
    // down, the rest stays.
    ResizeTo(sizeTemplate + QSize(200, 120));
    const struct {
        int nID;
        QPoint ptMoved;
        QSize sizeGrown;
    } grown[] = {
        {IDC_RESULTS, {0, 0}, {200, 120}}, {IDC_START, {200, 0}, {0, 0}},
        {IDC_CLOSE, {200, 0}, {0, 0}},     {IDC_DELETE, {200, 0}, {0, 0}},
        {IDC_STATUS, {0, 120}, {0, 0}},    {IDC_PROGRESS, {0, 120}, {0, 0}},
        {IDC_WEBLINK, {0, 120}, {0, 0}},   {IDC_FOLDER, {0, 0}, {0, 0}},
        {IDC_BROWSE, {0, 0}, {0, 0}},      {IDC_QUICK_SEARCH, {0, 0}, {0, 0}},
        {IDC_BY_MD5, {0, 0}, {0, 0}},
    };
    for (const auto& c : grown) {
        SCOPED_TRACE(c.nID);
        const QRect rc = GetDlgItem(*m_pDlg, c.nID)->geometry();
        EXPECT_EQ(rc.topLeft(), before[c.nID].topLeft() + c.ptMoved);
        EXPECT_EQ(rc.size(), before[c.nID].size() + c.sizeGrown);
    }
    EXPECT_FALSE(HBar()->isVisible());
    EXPECT_FALSE(VBar()->isVisible());

    // Lower: the tree gives up height, the lines below it move up, and the buttons beside it
    // close up: the first stays, the last moves up by all the tree lost, none leaves the
    // tree's side. Nothing scrolls yet.
    const int nLoss = (sizeTemplate.height() - Layout().MinimumContentSize().height()) / 2;
    ASSERT_GT(nLoss, 0);
    ResizeTo(sizeTemplate - QSize(0, nLoss));
    const QRect rcTree = GetDlgItem(*m_pDlg, IDC_RESULTS)->geometry();
    EXPECT_EQ(rcTree.height(), before[IDC_RESULTS].height() - nLoss);
    for (const int nID : {IDC_STATUS, IDC_PROGRESS, IDC_WEBLINK})
        EXPECT_EQ(GetDlgItem(*m_pDlg, nID)->geometry(), before[nID].translated(0, -nLoss)) << nID;
    EXPECT_EQ(GetDlgItem(*m_pDlg, IDC_START)->geometry(), before[IDC_START]);
    EXPECT_EQ(GetDlgItem(*m_pDlg, IDC_CLOSE)->geometry(), before[IDC_CLOSE].translated(0, -nLoss));
    for (const int nID : {IDC_DELETE, IDC_ABOUT}) {
        const QRect rc = GetDlgItem(*m_pDlg, nID)->geometry();
        EXPECT_LT(rc.top(), before[nID].top()) << nID;
        EXPECT_GE(rc.top(), rcTree.top()) << nID;
        EXPECT_LE(rc.bottom(), rcTree.bottom()) << nID;
    }
    EXPECT_FALSE(HBar()->isVisible());
    EXPECT_FALSE(VBar()->isVisible());
    ExpectNoOverlap();

    // Smaller than the controls need: both bars, every control within their reach, and at the
    // far end of both the last controls are in view.
    ResizeTo(m_pDlg->minimumSize());
    ASSERT_TRUE(HBar()->isVisible());
    ASSERT_TRUE(VBar()->isVisible());
    ExpectEveryControlReachable(false);
    ExpectNoOverlap();
    // A control that takes the focus scrolls into view (Pause is enabled for the purpose).
    GetDlgItem(*m_pDlg, IDC_PAUSE)->setEnabled(true);
    ExpectFocusBringsIntoView({IDC_CLOSE, IDC_BROWSE, IDC_PAUSE});
    HBar()->setValue(HBar()->maximum());
    VBar()->setValue(VBar()->maximum());
    const QRect rcView = Layout().Viewport();
    EXPECT_TRUE(rcView.contains(GetDlgItem(*m_pDlg, IDC_PROGRESS)->geometry().bottomRight()));
    EXPECT_TRUE(rcView.contains(GetDlgItem(*m_pDlg, IDC_CLOSE)->geometry().bottomRight()));
    ExpectEveryControlReachable(false);

    // The wheel over the window's background scrolls it.
    VBar()->setValue(0);
    const QPointF ptBackground(2, 2);
    QWheelEvent wheel(ptBackground, m_pDlg->mapToGlobal(ptBackground), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pDlg.get(), &wheel);
    EXPECT_GT(VBar()->value(), 0);

    // Back to the template's size: every control where the template put it, nothing scrolled.
    ResizeTo(sizeTemplate);
    for (int nID : ids)
        EXPECT_EQ(GetDlgItem(*m_pDlg, nID)->geometry(), before[nID]) << nID;
    EXPECT_FALSE(HBar()->isVisible());
    EXPECT_FALSE(VBar()->isVisible());
}

} // namespace
