// Ctrl-C, and the requests to stop that a terminal closing (SIGHUP) or a service manager or
// `kill` (SIGTERM) send, for a program run from a terminal or a script. The handler only
// records the request; the main thread sees it and stops the search, or the actions before
// the next file. After the first request the default action is back, so a second one of the
// same kind ends the program at once (for instance during one long comparison).
#pragma once

// Installs the handler and forgets any earlier request.
void InstallInterruptHandler();
// Puts the default actions back.
void RemoveInterruptHandler();
// Whether a stop was asked for since the handler was installed.
bool InterruptRequested();
// The exit status that tells which request stopped the program, as a shell reports a program
// ended by it: 130 for Ctrl-C (also when none came), 143 for SIGTERM, 129 for SIGHUP.
int InterruptExitStatus();
