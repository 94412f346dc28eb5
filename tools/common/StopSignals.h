// SIGINT, SIGTERM and SIGHUP as a request to stop. The tools stop where they
// can leave their outputs as they found them, remove their own temporary
// files, and then end by that same signal, so that a shell or a parent
// process sees how they ended (exit status 128 + the signal's number).
#pragma once

#include <signal.h>

namespace veduz_tools {

// Installs the handlers, which only note the signal. Without SA_RESTART:
// a wait for a child process returns when one arrives.
void CatchStopSignals();

// Adds the stop signals to set, for a caller that blocks them and waits
// for them itself; such a caller notes the one it took.
void AddStopSignals(sigset_t* set);
void NoteStopSignal(int signal);

// The signal that asked to stop, or 0.
int StopSignal();

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
const char* StopSignalName(int signal);

// After a stop signal, its default action restored and the signal raised
// again, which ends the process; returns at once when none came.
void EndIfStopped();

}  // namespace veduz_tools
