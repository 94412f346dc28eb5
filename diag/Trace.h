// System-trace sections under the camera category. With the systrace switch
// off, or the category disabled in the system trace, they do nothing.
#pragma once

#include "diag/DebugProperties.h"

void BeginCameraTrace(const char* name);
void EndCameraTrace();

// Inline, so that a call with the switch off costs no call.
inline void TraceBegin(const char* name)
{
    if (GetDebugSwitches().systraceEnable) BeginCameraTrace(name);
}

// Ends the section most recently begun on this thread.
inline void TraceEnd()
{
    if (GetDebugSwitches().systraceEnable) EndCameraTrace();
}
