// Keeps a dialog built from a template usable at any size and on any screen.
//
// Larger than its template, the dialog gives the room it gains to one growing control (the
// result tree): the controls on its right move along sideways, the controls below it move down,
// the rest keeps its place. Lower than its template, the growing control gives up height down to
// a floor while the column of buttons on its right closes up. Smaller still, or narrower than
// the template, every control keeps its place inside the dialog and scroll bars at the dialog's
// edges move them into view; a control that takes the focus is scrolled into view, and the
// wheel scrolls wherever no control takes it.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QDialog;
class QScrollBar;
class QWheelEvent;
class QWidget;

class CAnchoredLayout : public QObject {
public:
    // Records where the template put every control of dlg (the dialog at its template size) and
    // lets the dialog be resized and maximised.
    CAnchoredLayout(QDialog& dlg, QWidget& growing);

    // Places every control for the dialog's current size and scroll position.
    void Place();
    // The least room the controls need without scrolling: the template's width, and its
    // height less what the growing control can give up.
    QSize MinimumContentSize() const;
    // The dialog's size as its template makes it: every control where the template put it.
    QSize TemplateSize() const { return m_sizeTemplate; }
    // The part of the dialog the controls show in: its client area less the scroll bars shown.
    QRect Viewport() const;
    // Scrolls so that the control that is or holds pWidget lies wholly in view, as far as it
    // fits; a control already in part in view and larger than the view stays where it is.
    void EnsureVisible(QWidget* pWidget);
    // Scrolls for a wheel turn that no control took; returns whether the turn was used.
    bool Wheel(QWheelEvent* pEvent);
    // Gives the dialog its template's size, or as much of it as its screen's free area holds
    // with the frame, and moves it wholly onto that area. While the frame is not known (before
    // the dialog is shown, or before the desktop has told its size) an allowance is kept for it.
    void FitScreen();

    QScrollBar* HorizontalScrollBar() const { return m_pHScroll; }
    QScrollBar* VerticalScrollBar() const { return m_pVScroll; }

private:
    struct CAnchoredControl {
        QWidget* pWidget;
        QRect rcTemplate;
        // Moves right as the dialog widens (the growing control widens instead).
        bool bFollowsWidth;
        // Moves down as the dialog grows higher (the growing control grows instead).
        bool bFollowsHeight;
        // One of the buttons beside the growing control, which close up when it loses height.
        bool bInColumn;
        // For a column button: the template's gaps between the column's buttons above it.
        int nGapsAbove;
    };

    // The width of a vertical scroll bar (the height of a horizontal one).
    int ScrollBarExtent() const;
    // Shows the scroll bars the view rcView leaves room for, over controls that take
    // sizeContent in all.
    void PlaceScrollBars(const QRect& rcView, const QSize& sizeContent);
    // Where rc (a column button's template place) goes when the growing control has lost
    // nLost pixels of height.
    QRect ColumnPlace(const CAnchoredControl& control, int nLost) const;

    QDialog& m_dlg;
    QWidget& m_growing;
    QSize m_sizeTemplate;
    std::vector<CAnchoredControl> m_controls;
    // The sum of the template's gaps between the column's buttons, and how much height the
    // growing control may give up (the gaps close to a quarter).
    int m_nColumnGaps = 0;
    int m_nMaxHeightLoss = 0;
    QScrollBar* m_pHScroll = nullptr;
    QScrollBar* m_pVScroll = nullptr;
    bool m_bPlacing = false;
};
