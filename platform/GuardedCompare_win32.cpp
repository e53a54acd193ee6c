#include "platform/GuardedCompare.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <windows.h>

// A view of a file that shrank raises EXCEPTION_IN_PAGE_ERROR when its lost pages are read. A
// vectored exception handler sees it first; when the fault happened on a thread inside a
// guarded compare, it jumps back to the guard, as the SIGBUS handler does on POSIX systems.
// Any other exception goes on to the handlers after it.

namespace {

// The jump target of a guarded read in progress on this thread, or null. The jump buffer of
// GCC's own setjmp, which restores the registers and the stack without unwinding: the
// frames it leaves are the compare's and the exception dispatch's, which hold nothing.
thread_local void** t_pGuard = nullptr;

[[noreturn]] void JumpToGuard(void** pGuard) {
    __builtin_longjmp(pGuard, 1);
}

LONG WINAPI OnException(EXCEPTION_POINTERS* pInfo) {
    if (pInfo->ExceptionRecord->ExceptionCode == EXCEPTION_IN_PAGE_ERROR && t_pGuard) {
        void** pGuard = t_pGuard;
        t_pGuard = nullptr;
        JumpToGuard(pGuard);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void InstallHandler() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { AddVectoredExceptionHandler(1, OnException); });
}

[[gnu::noinline]] int CompareBytes(const void* p1, const void* p2, std::size_t nBytes) {
    return std::memcmp(p1, p2, nBytes);
}

} // namespace

bool GuardedCompare(const void* p1, const void* p2, std::size_t nBytes, int& nResult) {
    InstallHandler();
    void* guard[5] = {};
    if (__builtin_setjmp(guard) != 0)
        return false;
    t_pGuard = guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const int nCompared = CompareBytes(p1, p2, nBytes);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_pGuard = nullptr;
    nResult = nCompared < 0 ? -1 : (nCompared > 0 ? 1 : 0);
    return true;
}
