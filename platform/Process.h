// Settings of the running program as a whole.
#pragma once

// One heap for all threads: threads that allocate little then give memory back to the one
// heap instead of keeping a heap of their own.
void UseOneHeapForAllThreads();
// Whether standard error is a terminal (a person watching, who can be shown progress).
bool StandardErrorIsTerminal();
// CPU time the calling thread has used so far, in seconds.
double ThreadCpuSeconds();
// The user the program acts as (the owner of its trash folders).
unsigned EffectiveUserId();
