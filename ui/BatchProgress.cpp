/*
 * Gives the event loop turns during long work on the window's thread: CEventLoopTurns after each
 * time slice, holding user input back, and CBatchProgress after each slice or file count, also
 * updating the bar and reading Cancel.
 */
#include "ui/BatchProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

bool CEventLoopTurns::Poll() {
    if (m_clock.elapsed() < BATCH_SLICE_MS)
        return false;
    TurnNow();
    m_clock.restart();
    return true;
}

void CEventLoopTurns::TurnNow() {
    // Clicks and keys stay queued until the work ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CBatchProgress::CBatchProgress(QWidget* pParent, const CString& strLabel, int nTotal)
    : m_pDialog(std::make_unique<QProgressDialog>(QString::fromUtf8(strLabel),
                                                  QStringLiteral("Cancel"), 0, nTotal, pParent)) {
    m_pDialog->setWindowModality(Qt::WindowModal);
    // Shown only when the action is going to take a while.
    m_pDialog->setMinimumDuration(500);
    // Without these, reaching the maximum would reset and hide the dialog.
    m_pDialog->setAutoClose(false);
    m_pDialog->setAutoReset(false);
    m_pDialog->setValue(0);
    m_clockSlice.start();
}

CBatchProgress::~CBatchProgress() = default;

bool CBatchProgress::Next(int nHandled) {
    // The count rises first, so the 64th call since the last turn yields.
    if (++m_nSinceTurn >= BATCH_SLICE_FILES || m_clockSlice.elapsed() >= BATCH_SLICE_MS) {
        m_nSinceTurn = 0;
        m_pDialog->setValue(nHandled);
        // User input is not held back here, so a Cancel click is delivered.
        QCoreApplication::processEvents();
        m_clockSlice.restart();
    }
    return !m_pDialog->wasCanceled();
}
