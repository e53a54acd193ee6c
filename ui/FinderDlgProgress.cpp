// The progress bar under the result tree. The counting pass has no known end, so the bar is
// busy until the second reset brings the count; from then on each file the listing pass
// scans moves it one step. While the search is paused the bar says so.
#include "ui/FinderDlg.h"

#include <QProgressBar>
#include <algorithm>
#include <climits>

namespace {

void ShowBusy(QProgressBar& bar) {
    bar.setRange(0, 0);
    bar.setTextVisible(false);
}

QString CountFormat(std::int64_t nCount) {
    // The count is written out: the bar's own maximum is at least 1 and at most INT_MAX.
    return QStringLiteral("%v of ") + QString::number(nCount) + QStringLiteral(" files");
}

} // namespace

void CFinderDlg::OnProgressStart() {
    m_nSearchResets = 0;
    m_nProgressCount = 0;
    m_nProgressScanned = 0;
    ShowBusy(*m_pProgress);
}

void CFinderDlg::OnProgressReset(int nReset, std::int64_t nCounted) {
    if (nReset < 2) {
        ShowBusy(*m_pProgress);
        return;
    }
    m_nProgressCount = std::max<std::int64_t>(nCounted, 0);
    m_nProgressScanned = 0;
    m_pProgress->setRange(0, static_cast<int>(std::clamp<std::int64_t>(nCounted, 1, INT_MAX)));
    m_pProgress->setValue(0);
    m_pProgress->setFormat(CountFormat(m_nProgressCount));
    m_pProgress->setTextVisible(true);
}

void CFinderDlg::OnProgressFileScanned() {
    // Files added between the two passes are scanned beyond the count: the bar stays at it.
    if (m_nSearchResets < 2 || m_nProgressScanned >= m_nProgressCount)
        return;
    ++m_nProgressScanned;
    // The bar repaints at once on every new value it shows; it is moved in steps of half a
    // percent, so that a search of many small files does not spend its time painting it.
    const std::int64_t nShown = std::min<std::int64_t>(m_nProgressScanned, m_pProgress->maximum());
    const int nStep = std::max(1, m_pProgress->maximum() / 200);
    if (nShown - m_pProgress->value() >= nStep || m_nProgressScanned == m_nProgressCount)
        m_pProgress->setValue(static_cast<int>(nShown));
}

void CFinderDlg::OnProgressPaused(bool bPaused) {
    if (bPaused) {
        if (m_pProgress->maximum() == 0) {
            // A busy bar shows no text.
            m_pProgress->setRange(0, 1);
            m_pProgress->setValue(0);
        }
        m_pProgress->setFormat(QStringLiteral("Paused"));
        m_pProgress->setTextVisible(true);
        return;
    }
    if (m_nSearchResets < 2)
        ShowBusy(*m_pProgress);
    else
        m_pProgress->setFormat(CountFormat(m_nProgressCount));
}

void CFinderDlg::OnProgressFinished() {
    if (m_nSearchResets < 2) {
        // Stopped during the counting pass: nothing was scanned.
        m_pProgress->setRange(0, 1);
        m_pProgress->setValue(0);
        m_pProgress->setTextVisible(false);
        return;
    }
    m_pProgress->setValue(
        static_cast<int>(std::min<std::int64_t>(m_nProgressScanned, m_pProgress->maximum())));
    m_pProgress->setFormat(CountFormat(m_nProgressCount));
}
