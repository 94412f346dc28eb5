/*
 * Provides lifecycle steps that hold no state: they log their entry when debug logging is on,
 * except PostProcess, and return RC_OK. MotAlgo calls them by qualified name beside its own work
 * and ignores their results.
 */
#include "algo/CBaseAlgo.h"

#include "BuildInfo.h"
#include "algo/Version.h"
#include "diag/Logger.h"

namespace {

constexpr const char* kTag = "CBaseAlgo";

// The line value is a fixed number printed as given, so it does not follow edits here.
void LogEntry(const char* operation, int line)
{
    if (!VRL::DebugLogOn()) return;
    VRL::LogDebug(kTag, "Enter Func: %s line: %d", operation, line);
}

}  // namespace

MotResultCode CBaseAlgo::Init(const void* /*param*/)
{
    LogEntry("Init", 45);
    return RC_OK;
}

MotResultCode CBaseAlgo::Process()
{
    LogEntry("Process", 51);
    return RC_OK;
}

MotResultCode CBaseAlgo::Reset()
{
    LogEntry("Reset", 62);
    return RC_OK;
}

MotResultCode CBaseAlgo::Deinit()
{
    LogEntry("Deinit", 68);
    return RC_OK;
}

MotResultCode CBaseAlgo::PostProcess()
{
    return RC_OK;
}

void CBaseAlgo::ShowVersion()
{
    const char* const kFunc = "ShowVersion";
    VRL_LOGI("VRLCompute.%s , Version Info: %s. Last Commit: %s Compiled at %s %s From branch %s",
             27, veduz::kVersionTag, veduz::kProjectVersion, VEDUZ_GIT_COMMIT, VEDUZ_BUILD_TIME,
             VEDUZ_BUILD_DATE, VEDUZ_GIT_BRANCH);
}
