#include "ScopeTimer.h"

#include <algorithm>
#include <ctime>

#include "DebugProperties.h"
#include "Logger.h"

namespace {

int64_t MonotonicNanoseconds()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t UnitDivisor(int unit)
{
    switch (unit) {
        case TIME_UNIT_MS: return 1000000;
        case TIME_UNIT_US: return 1000;
        case TIME_UNIT_NS: return 1;
        default: return 1000000000;
    }
}

const char* UnitText(int unit)
{
    switch (unit) {
        case TIME_UNIT_MS: return "ms";
        case TIME_UNIT_US: return "us";
        case TIME_UNIT_NS: return "ns";
        default: return "s";
    }
}

}  // namespace

ScopeTimer::ScopeTimer(const std::string& tag, int unit, bool accumulateRecords)
    : timerName(tag + ".Timer"), reportUnit(unit), accumulate(accumulateRecords)
{
}

ScopeTimer::~ScopeTimer()
{
    if (!accumulate || !GetDebugSwitches().timeEnable) return;
    for (const auto& record : timeRecords) WriteLine(record.first, record.second);
}

void ScopeTimer::Start(const std::string& label)
{
    if (!GetDebugSwitches().timeEnable) return;
    stepLabel = label;
    startTime = MonotonicNanoseconds();
}

void ScopeTimer::Stop()
{
    if (!GetDebugSwitches().timeEnable) return;
    const int64_t now = MonotonicNanoseconds();
    stopTime = now;
    const int64_t elapsed = (now - startTime) / UnitDivisor(reportUnit);
    if (accumulate) {
        timeRecords.emplace_back(stepLabel, elapsed);
    } else {
        WriteLine(stepLabel, elapsed);
    }
}

void ScopeTimer::SortRecords()
{
    std::sort(timeRecords.begin(), timeRecords.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
}

void ScopeTimer::WriteLine(const std::string& label, int64_t elapsed) const
{
    VRL::LogDebug(timerName.c_str(), "[Time] %-40s: %lld %s", label.c_str(),
                  static_cast<long long>(elapsed), UnitText(reportUnit));
}
