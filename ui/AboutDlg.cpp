/*
 * Builds the About box from its dialog template and watches its link label through an event
 * filter, so that a click on the label marks the link visited, redraws it and opens the maker's
 * web site. OnInitDialog runs last in the constructor because the link-look and cursor handlers
 * use m_pLink.
 */
#include "ui/AboutDlg.h"

#include "res/Artwork.h"
#include "res/DialogTemplate.h"
#include "res/ResourceIds.h"
#include "ui/DialogBuilder.h"
#include "ui/LinkLabel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
    BuildDialog(*this, *FindDialogTemplate(IDD_ABOUTBOX));
    connect(GetDlgItemAs<QPushButton>(*this, IDOK), &QPushButton::clicked, this,
            [this] { accept(); });
    m_pLink = GetDlgItemAs<QLabel>(*this, IDC_ABOUT_WEBLINK);
    // Installed only after m_pLink is set, since eventFilter matches events against it.
    m_pLink->installEventFilter(this);
    OnInitDialog();
}

void CAboutDlg::OnInitDialog() {
    m_bLinkVisited = false;
    m_hHandCursor = QCursor(QPixmap(QString::fromUtf8(ArtworkPath(IDC_LINK_CURSOR))),
                            LINK_CURSOR_HOT_X, LINK_CURSOR_HOT_Y);
    OnCtlColor();
    OnSetCursor();
    GetDlgItem(*this, IDOK)->setFocus(Qt::OtherFocusReason);
}

void CAboutDlg::keyPressEvent(QKeyEvent* pEvent) {
    // Escape never closes the About box.
    if (pEvent->key() == Qt::Key_Escape) {
        pEvent->accept();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

bool CAboutDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pLink && IsLinkClick(*m_pLink, *pEvent)) {
        OnWebLink();
        // Consuming the click keeps the label from handling it as well.
        return true;
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

void CAboutDlg::OnCtlColor() {
    DrawAsLink(*m_pLink, m_bLinkVisited);
}

void CAboutDlg::OnSetCursor() {
    // Qt shows a widget's own cursor while the pointer is over it, and only then.
    m_pLink->setCursor(m_hHandCursor);
}

void CAboutDlg::OnWebLink() {
    m_bLinkVisited = true;
    // Redrawn before the site opens, so the label turns purple at once.
    OnCtlColor();
    OpenMakerWebSite();
}
