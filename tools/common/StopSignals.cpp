/*
 * Turns the first stop signal into a flag that the tools can poll, and later ends the process by
 * that same signal. The flag is set by the handler that CatchStopSignals installs, or through
 * NoteStopSignal by a caller that waits for signals itself.
 */
#include "common/StopSignals.h"

#include <cstdio>
#include <cstdlib>

namespace veduz_tools {
namespace {

volatile sig_atomic_t g_stopSignal = 0;

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void NoteStop(int signal)
{
    // The first signal wins: SIGINT followed by SIGTERM still ends the process as SIGINT.
    if (g_stopSignal == 0) g_stopSignal = signal;
}

}  // namespace

void AddStopSignals(sigset_t* set)
{
    for (int signal : kStopSignals) sigaddset(set, signal);
}

void NoteStopSignal(int signal)
{
    NoteStop(signal);
}

void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int StopSignal()
{
    return g_stopSignal;
}

const char* StopSignalName(int signal)
{
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

void EndIfStopped()
{
    const int signal = g_stopSignal;
    if (signal == 0) return;
    std::fflush(nullptr);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // Raised while blocked, the signal would stay pending and the process would run on to _Exit.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Should the default action not end the process after all.
    std::_Exit(128 + signal);
}

}  // namespace veduz_tools
