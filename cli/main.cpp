// twinsift-cli: finds duplicate files from a terminal or a script.
#include "cli/CliApp.h"
#include "platform/Process.h"

#include <iostream>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The reading threads allocate little; memory they free goes back to the one heap.
    UseOneHeapForAllThreads();
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args;
    try {
        args = CommandLineArguments(argc, argv);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return RunCli(args, std::cout, std::cerr, StandardErrorIsTerminal());
}
