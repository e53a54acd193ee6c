/*
 * Process-wide settings on POSIX systems, each a thin call into the C library.
 */
#include "platform/Process.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

std::vector<CString> CommandLineArguments(int argc, char** argv) {
    return std::vector<CString>(argv + 1, argv + argc);
}

void UseOneHeapForAllThreads() {
    // M_ARENA_MAX of 1 keeps glibc malloc to a single arena shared by all threads.
    mallopt(M_ARENA_MAX, 1);
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

double ThreadCpuSeconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0)
        return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

unsigned EffectiveUserId() {
    return static_cast<unsigned>(geteuid());
}
