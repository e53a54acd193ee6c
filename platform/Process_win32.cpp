#include "platform/Process.h"
#include "platform/WideText_win32.h"

#include <cstdint>
#include <windows.h>
// The shell header needs the Windows types before it.
#include <shellapi.h>

std::vector<CString> CommandLineArguments(int /*argc*/, char** /*argv*/) {
    int nCount = 0;
    wchar_t** ppArgs = CommandLineToArgvW(GetCommandLineW(), &nCount);
    std::vector<CString> args;
    if (!ppArgs)
        return args;
    for (int i = 1; i < nCount; ++i)
        args.push_back(Utf8FromWide(ppArgs[i], wcslen(ppArgs[i])));
    LocalFree(ppArgs);
    return args;
}

// Windows keeps one process heap for all threads already: nothing to set.
void UseOneHeapForAllThreads() {}

bool StandardErrorIsTerminal() {
    DWORD nMode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &nMode) != 0;
}

double ThreadCpuSeconds() {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME& time) {
        return static_cast<double>(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 |
                                   time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e7;
}

// Windows users are named by security identifiers, not numbers, and the Recycle Bin finds its
// own folder: no number is needed.
unsigned EffectiveUserId() {
    return 0;
}
