// The window that shows one of the program's message boxes: an icon, the text (and a second
// text under it), and OK or Yes and No. Unlike a plain message box it never grows past its
// screen: a text too tall for it (a summary that lists many files) scrolls inside the box,
// and the buttons stay in view.
#pragma once

#include "ui/MessageBox.h"

#include <QDialog>

class QAbstractButton;
class QLabel;
class QScrollArea;

class CBoxDialog : public QDialog {
public:
    CBoxDialog(QWidget* pParent, const CBoxInfo& box);

    // The box's text, and its buttons by their text without the mnemonic ("Yes", "No", "OK").
    QString Text() const;
    QAbstractButton* ButtonByText(const QString& strText) const;
    // The area that holds the texts and scrolls when they are taller than the room.
    QScrollArea* TextArea() const { return m_pScroll; }

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    // Sizes the text area for the screen the box is on: as large as the texts need, at most
    // what leaves the rest of the box on the screen.
    void FitScreen();

    QLabel* m_pText = nullptr;
    QScrollArea* m_pScroll = nullptr;
    bool m_bYesNo = false;
};
