// The main dialog's link label and the About box.
#include "ui/AboutDlg.h"
#include "ui/FinderDlg.h"
#include "ui/LinkLabel.h"

#include <QEvent>
#include <QLabel>

bool CFinderDlg::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pLink && IsLinkClick(*m_pLink, *pEvent)) {
        OnWebLink();
        return true;
    }
    if (OnResultsEvent(pWatched, pEvent))
        return true;
    return QDialog::eventFilter(pWatched, pEvent);
}

void CFinderDlg::OnCtlColor() {
    DrawAsLink(*m_pLink, m_bLinkVisited);
}

void CFinderDlg::OnSetCursor() {
    // Qt shows a widget's own cursor while the pointer is over it, and only then.
    m_pLink->setCursor(m_hHandCursor);
}

void CFinderDlg::OnWebLink() {
    m_bLinkVisited = true;
    OnCtlColor();
    OpenMakerWebSite();
}

void CFinderDlg::OnAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}
