/*
 * Implements stop requests with POSIX signals. One atomic integer holds the first SIGINT, SIGTERM
 * or SIGHUP; the handler writes it and the main thread reads it. Installing clears it and sets
 * one-shot handlers, and the exit status is 128 plus the recorded signal.
 */
#include "platform/InterruptSignal.h"

#include <atomic>
#include <signal.h>

namespace {

// The signal that asked the program to stop (0: none yet).
std::atomic<int> g_nInterruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterruptSignal(int nSignal) {
    int nNone = 0;
    // Only the first request is kept: once the value is nonzero the exchange fails, so a later
    // signal of another kind cannot change the exit status.
    g_nInterruptSignal.compare_exchange_strong(nNone, nSignal, std::memory_order_relaxed);
}

void SetStopSignalAction(void (*pfnHandler)(int), int nFlags) {
    struct sigaction action {};
    action.sa_handler = pfnHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = nFlags;
    for (const int nSignal : STOP_SIGNALS)
        sigaction(nSignal, &action, nullptr);
}

} // namespace

void InstallInterruptHandler() {
    g_nInterruptSignal.store(0, std::memory_order_relaxed);
    // One shot: the next signal of the same kind takes the default action.
    SetStopSignalAction(OnInterruptSignal, SA_RESETHAND | SA_RESTART);
}

void RemoveInterruptHandler() {
    SetStopSignalAction(SIG_DFL, 0);
}

bool InterruptRequested() {
    return g_nInterruptSignal.load(std::memory_order_relaxed) != 0;
}

int InterruptExitStatus() {
    const int nSignal = g_nInterruptSignal.load(std::memory_order_relaxed);
    // With nothing recorded this still gives 128 + SIGINT, which is 130.
    return 128 + (nSignal != 0 ? nSignal : SIGINT);
}
