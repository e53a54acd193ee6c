#include "platform/InterruptSignal.h"

#include <atomic>
#include <windows.h>

// Ctrl-C, Ctrl-Break, the console window closing and the user logging off or the system
// shutting down, through SetConsoleCtrlHandler. The handler records the first request and
// tells the system it was handled; a second request of any kind is left to the system, which
// ends the program at once. The exit statuses are the ones a POSIX shell would report for the
// signals these stand for: 130 for Ctrl-C and Ctrl-Break (SIGINT), 129 for a closed console
// (SIGHUP), 143 for a logoff or shutdown (SIGTERM).

namespace {

constexpr int STATUS_INTERRUPT = 130;
constexpr int STATUS_HANGUP = 129;
constexpr int STATUS_TERMINATE = 143;

// The exit status of the request that asked the program to stop (0: none yet).
std::atomic<int> g_nInterruptStatus{0};

BOOL WINAPI OnConsoleControl(DWORD nControl) {
    int nStatus = STATUS_TERMINATE;
    if (nControl == CTRL_C_EVENT || nControl == CTRL_BREAK_EVENT)
        nStatus = STATUS_INTERRUPT;
    else if (nControl == CTRL_CLOSE_EVENT)
        nStatus = STATUS_HANGUP;
    int nNone = 0;
    return g_nInterruptStatus.compare_exchange_strong(nNone, nStatus) ? TRUE : FALSE;
}

} // namespace

void InstallInterruptHandler() {
    g_nInterruptStatus.store(0);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void RemoveInterruptHandler() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool InterruptRequested() {
    return g_nInterruptStatus.load() != 0;
}

int InterruptExitStatus() {
    const int nStatus = g_nInterruptStatus.load();
    return nStatus != 0 ? nStatus : STATUS_INTERRUPT;
}
