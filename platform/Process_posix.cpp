#include "platform/Process.h"

#include <malloc.h>
#include <unistd.h>

void UseOneHeapForAllThreads() {
    mallopt(M_ARENA_MAX, 1);
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}
