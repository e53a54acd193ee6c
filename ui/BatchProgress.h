// An action on many files runs on the window's thread, file by file. CBatchProgress lets the
// event loop have its turn between files every few tens of milliseconds, so that the window
// keeps painting, a running search goes on and the user can cancel; it shows a modal progress
// window with a Cancel button when the action takes more than a moment. Being modal, it keeps
// the user from changing the results while the action walks them.
#pragma once

#include "platform/ByteString.h"

#include <QElapsedTimer>
#include <memory>

class QProgressDialog;
class QWidget;

// Gives the event loop a turn now and then while a long piece of work runs on the window's
// thread: the window paints, timers run and a search goes on, while input from the user waits
// until the work is done.
class CEventLoopTurns {
public:
    CEventLoopTurns() { m_clock.start(); }
    // Called between steps of the work; true when the event loop has just had a turn (so that
    // anything held across it must be checked again).
    bool Poll();
    // Gives the event loop its turn at once (between two long steps of the work).
    static void TurnNow();

private:
    QElapsedTimer m_clock;
};

class CBatchProgress {
public:
    // strLabel says what is done ("Moving files to the trash..."); nTotal files in all.
    CBatchProgress(QWidget* pParent, const CString& strLabel, int nTotal);
    CBatchProgress(const CBatchProgress&) = delete;
    CBatchProgress& operator=(const CBatchProgress&) = delete;
    ~CBatchProgress();

    // Called before each file with the number of files handled so far; false once the user
    // has cancelled (the file and those after it are then left alone).
    bool Next(int nHandled);

private:
    std::unique_ptr<QProgressDialog> m_pDialog;
    // Since the event loop last had its turn.
    QElapsedTimer m_clockSlice;
    int m_nSinceTurn = 0;
};

// The event loop gets its turn after this many milliseconds of work, or this many files,
// whichever comes first.
inline constexpr int BATCH_SLICE_MS = 30;
inline constexpr int BATCH_SLICE_FILES = 64;
