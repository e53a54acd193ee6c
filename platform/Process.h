// Settings of the running program as a whole.
#pragma once

#include "platform/ByteString.h"

#include <vector>

// The program's arguments after its name, as bytes: argv as given on POSIX systems; on Windows
// the UTF-16 command line as WTF-8, so that any name typed reaches the program whole (argv
// there holds it in the ANSI code page, which loses what that cannot spell).
std::vector<CString> CommandLineArguments(int argc, char** argv);

// One heap for all threads: threads that allocate little then give memory back to the one
// heap instead of keeping a heap of their own.
void UseOneHeapForAllThreads();
// Whether standard error is a terminal (a person watching, who can be shown progress).
bool StandardErrorIsTerminal();
// CPU time the calling thread has used so far, in seconds.
double ThreadCpuSeconds();
// The user the program acts as (the owner of its trash folders).
unsigned EffectiveUserId();
