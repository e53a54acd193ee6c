// Placing a template's controls at any dialog size, with scroll bars below the least size.
#include "ui/AnchoredLayout.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace {

// The gaps between the buttons beside the growing control close to this fraction (in
// hundredths) of the template's gaps at the least, which sets how much height it can give up.
constexpr int COLUMN_GAPS_KEPT_PERCENT = 25;
// Room kept for the window frame and title bar before the frame is known, in pixels.
constexpr int FRAME_ALLOWANCE_WIDTH = 16;
constexpr int FRAME_ALLOWANCE_HEIGHT = 48;
// The smallest size the dialog can be given; below its least content size it scrolls.
constexpr int SMALLEST_WIDTH = 240;
constexpr int SMALLEST_HEIGHT = 180;
// Pixels a click on a scroll bar's arrow moves.
constexpr int SCROLL_STEP = 20;

} // namespace

CAnchoredLayout::CAnchoredLayout(QDialog& dlg, QWidget& growing)
    : QObject(&dlg), m_dlg(dlg), m_growing(growing), m_sizeTemplate(dlg.size()) {
    const QRect rcGrowing = growing.geometry();
    std::vector<CAnchoredControl*> column;
    for (QWidget* pChild : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Windows (the context menu) are placed by themselves, the size grip by the dialog.
        if (pChild->isWindow() || qobject_cast<QSizeGrip*>(pChild) != nullptr)
            continue;
        const QRect rc = pChild->geometry();
        const bool bGrowing = pChild == &growing;
        const bool bRight = !bGrowing && rc.left() > rcGrowing.right();
        const bool bBelow = !bGrowing && !bRight && rc.top() > rcGrowing.bottom();
        const bool bBeside = rc.top() >= rcGrowing.top() && rc.bottom() <= rcGrowing.bottom();
        m_controls.push_back(
            {pChild, rc, bGrowing || bRight, bGrowing || bBelow, bRight && bBeside, 0});
    }
    for (CAnchoredControl& control : m_controls)
        if (control.bInColumn)
            column.push_back(&control);
    std::sort(column.begin(), column.end(), [](const auto* pA, const auto* pB) {
        return pA->rcTemplate.top() < pB->rcTemplate.top();
    });
    for (std::size_t i = 1; i < column.size(); ++i) {
        const int nGap =
            std::max(0, column[i]->rcTemplate.top() - (column[i - 1]->rcTemplate.bottom() + 1));
        m_nColumnGaps += nGap;
        column[i]->nGapsAbove = m_nColumnGaps;
    }
    m_nMaxHeightLoss = m_nColumnGaps * (100 - COLUMN_GAPS_KEPT_PERCENT) / 100;

    m_pHScroll = new QScrollBar(Qt::Horizontal, &dlg);
    m_pVScroll = new QScrollBar(Qt::Vertical, &dlg);
    for (QScrollBar* pBar : {m_pHScroll, m_pVScroll}) {
        pBar->hide();
        pBar->setFocusPolicy(Qt::NoFocus);
        pBar->setSingleStep(SCROLL_STEP);
        pBar->setAccessibleName(QStringLiteral("Scroll the window"));
        connect(pBar, &QScrollBar::valueChanged, this, [this] { Place(); });
    }

    dlg.setMinimumSize(m_sizeTemplate.boundedTo(QSize(SMALLEST_WIDTH, SMALLEST_HEIGHT)));
    dlg.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dlg.setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    dlg.setSizeGripEnabled(true);
    // Focus that moves within the window brings its control into view; the focus a window gets
    // back when it is opened or activated leaves the view where it is.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* pOld, QWidget* pNow) {
        if (pOld != nullptr && pNow != nullptr && m_dlg.isAncestorOf(pNow))
            EnsureVisible(pNow);
    });
}

int CAnchoredLayout::ScrollBarExtent() const {
    return m_dlg.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pVScroll);
}

QSize CAnchoredLayout::MinimumContentSize() const {
    return {m_sizeTemplate.width(), m_sizeTemplate.height() - m_nMaxHeightLoss};
}

QRect CAnchoredLayout::Viewport() const {
    // A bar is needed where the dialog is smaller than the least content size; a vertical bar
    // takes width, which can make a horizontal one needed too, and the other way round.
    const QSize sizeMin = MinimumContentSize();
    const int nExtent = ScrollBarExtent();
    const QSize sizeClient = m_dlg.size();
    bool bHorizontal = sizeClient.width() < sizeMin.width();
    const bool bVertical = sizeClient.height() - (bHorizontal ? nExtent : 0) < sizeMin.height();
    if (bVertical && !bHorizontal)
        bHorizontal = sizeClient.width() - nExtent < sizeMin.width();
    return {0, 0, sizeClient.width() - (bVertical ? nExtent : 0),
            sizeClient.height() - (bHorizontal ? nExtent : 0)};
}

QRect CAnchoredLayout::ColumnPlace(const CAnchoredControl& control, int nLost) const {
    QRect rc = control.rcTemplate;
    if (nLost > 0 && m_nColumnGaps > 0)
        // Every gap closes by the same share, so the column loses exactly nLost in all.
        rc.translate(0, -static_cast<int>(static_cast<long long>(control.nGapsAbove) * nLost /
                                          m_nColumnGaps));
    return rc;
}

void CAnchoredLayout::PlaceScrollBars(const QRect& rcView, const QSize& sizeContent) {
    const int nExtent = ScrollBarExtent();
    const bool bHorizontal = rcView.height() < m_dlg.height();
    const bool bVertical = rcView.width() < m_dlg.width();
    // The size grip keeps the bottom right corner to itself.
    const int nCorner = m_dlg.isSizeGripEnabled() ? nExtent : 0;
    const struct {
        QScrollBar* pBar;
        bool bShown;
        QRect rc;
        int nRange;
        int nPage;
    } bars[] = {
        {m_pHScroll, bHorizontal,
         QRect(0, rcView.height(), rcView.width() - (bVertical ? 0 : nCorner), nExtent),
         sizeContent.width() - rcView.width(), rcView.width()},
        {m_pVScroll, bVertical,
         QRect(rcView.width(), 0, nExtent, rcView.height() - (bHorizontal ? 0 : nCorner)),
         sizeContent.height() - rcView.height(), rcView.height()},
    };
    for (const auto& bar : bars) {
        bar.pBar->setRange(0, bar.bShown ? std::max(0, bar.nRange) : 0);
        bar.pBar->setPageStep(std::max(1, bar.nPage));
        bar.pBar->setGeometry(bar.rc);
        bar.pBar->setVisible(bar.bShown);
        bar.pBar->raise();
    }
    if (auto* pGrip = m_dlg.findChild<QSizeGrip*>(QString(), Qt::FindDirectChildrenOnly))
        pGrip->raise();
}

void CAnchoredLayout::Place() {
    // Setting a bar's range can move its value, which places the controls again.
    if (m_bPlacing)
        return;
    m_bPlacing = true;
    // The controls take the view, or the least room they need and scroll.
    const QRect rcView = Viewport();
    const QSize sizeContent = rcView.size().expandedTo(MinimumContentSize());
    PlaceScrollBars(rcView, sizeContent);
    const int dx = sizeContent.width() - m_sizeTemplate.width();
    const int dy = sizeContent.height() - m_sizeTemplate.height();
    const QPoint ptScroll(m_pHScroll->value(), m_pVScroll->value());
    for (const CAnchoredControl& control : m_controls) {
        QRect rc = control.rcTemplate;
        if (control.pWidget == &m_growing) {
            rc.setSize(rc.size() + QSize(dx, dy));
            control.pWidget->setFixedSize(rc.size());
        } else {
            if (control.bInColumn && dy < 0)
                rc = ColumnPlace(control, -dy);
            rc.translate(control.bFollowsWidth ? dx : 0, control.bFollowsHeight ? dy : 0);
        }
        control.pWidget->setGeometry(rc.translated(-ptScroll));
    }
    m_bPlacing = false;
}

void CAnchoredLayout::EnsureVisible(QWidget* pWidget) {
    while (pWidget != nullptr && pWidget->parentWidget() != &m_dlg)
        pWidget = pWidget->parentWidget();
    if (pWidget == nullptr || pWidget == m_pHScroll || pWidget == m_pVScroll)
        return;
    const QRect rcView = Viewport();
    const QRect rc = pWidget->geometry();
    const auto scroll = [](QScrollBar* pBar, int nStart, int nEnd, int nView) {
        if (!pBar->isVisible())
            return;
        const bool bPartlyInView = nEnd > 0 && nStart < nView;
        if (nStart >= 0 && nEnd <= nView)
            return;
        if (nEnd - nStart > nView && bPartlyInView)
            return;
        // Bring in the near edge; a control larger than the view shows its start.
        const int nBy = (nStart < 0 || nEnd - nStart > nView) ? nStart : nEnd - nView;
        pBar->setValue(pBar->value() + nBy);
    };
    scroll(m_pHScroll, rc.left(), rc.right() + 1, rcView.width());
    scroll(m_pVScroll, rc.top(), rc.bottom() + 1, rcView.height());
}

bool CAnchoredLayout::Wheel(QWheelEvent* pEvent) {
    QScrollBar* pBar = m_pVScroll->isVisible() ? m_pVScroll : m_pHScroll;
    if (!pBar->isVisible())
        return false;
    QApplication::sendEvent(pBar, pEvent);
    return true;
}

void CAnchoredLayout::FitScreen() {
    const QScreen* pScreen = m_dlg.screen();
    if (pScreen == nullptr)
        return;
    const QRect rcFree = pScreen->availableGeometry();
    // Before the window is on the screen, and on some desktops for a moment after, its frame
    // is not known yet: room is kept for one.
    QSize sizeFrame = m_dlg.frameGeometry().size() - m_dlg.size();
    if (!m_dlg.isVisible() || sizeFrame.isEmpty())
        sizeFrame = QSize(FRAME_ALLOWANCE_WIDTH, FRAME_ALLOWANCE_HEIGHT);
    // The template's size where it fits; where it does not, the room the free area has, and
    // on the other side the template's size plus the scroll bar that then appears.
    const QSize sizeRoom = rcFree.size() - sizeFrame;
    const int nExtent = ScrollBarExtent();
    QSize sizeWanted = m_sizeTemplate;
    if (sizeRoom.height() < MinimumContentSize().height())
        sizeWanted.rwidth() += nExtent;
    if (sizeRoom.width() < MinimumContentSize().width())
        sizeWanted.rheight() += nExtent;
    const QSize sizeFits = sizeWanted.boundedTo(sizeRoom).expandedTo(m_dlg.minimumSize());
    if (sizeFits != m_dlg.size())
        m_dlg.resize(sizeFits);
    if (!m_dlg.isVisible())
        return;
    // The frame's top left corner, kept so that the whole frame lies on the free area.
    const QSize sizeOuter = sizeFits + sizeFrame;
    const QPoint ptFrame = m_dlg.frameGeometry().topLeft();
    const QPoint ptFits(
        std::clamp(ptFrame.x(), rcFree.left(),
                   std::max(rcFree.left(), rcFree.right() + 1 - sizeOuter.width())),
        std::clamp(ptFrame.y(), rcFree.top(),
                   std::max(rcFree.top(), rcFree.bottom() + 1 - sizeOuter.height())));
    if (ptFits != ptFrame)
        m_dlg.move(ptFits);
}
