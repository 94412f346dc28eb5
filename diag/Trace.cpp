/*
 * Opens and closes system-trace sections, testing the switch and the camera tag again on each
 * call.
 */
#include "diag/Trace.h"

#include "diag/DebugProperties.h"
#include "diag/PlatformInterface.h"

namespace {

bool CameraTraceOn()
{
    if (!GetDebugSwitches().systraceEnable) return false;
    // Setup must come first, because it loads the tag mask read below.
    if (!atrace_is_ready.load(std::memory_order_acquire)) atrace_setup();
    return (atrace_enabled_tags & VRL::kAtraceTagCamera) != 0;
}

}  // namespace

void BeginCameraTrace(const char* name)
{
    if (CameraTraceOn()) atrace_begin_body(name != nullptr ? name : "");
}

void EndCameraTrace()
{
    if (CameraTraceOn()) atrace_end_body();
}
