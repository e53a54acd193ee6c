// The tree control of the dialogs: a QTreeWidget that repaints a changed row cheaply and can
// expand many items at once.
//
// When one item's text changes, the plain view finds that row among all its rows to repaint
// just it; with tens of thousands of groups whose labels change with every report, that search
// made the window slower with every group. This one repaints the visible part instead, which
// Qt coalesces into one paint.
#pragma once

#include <QTreeWidget>

class CTreeCtrl : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

    // Lays the rows out anew at the next turn of the event loop. Until then expanding an item
    // only records it, where otherwise each expansion inserts its rows into the laid-out rows
    // at once, which costs a pass over all of them.
    void LayOutLater() { scheduleDelayedItemsLayout(); }

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;
};
