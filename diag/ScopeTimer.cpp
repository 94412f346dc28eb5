#include "diag/ScopeTimer.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "diag/DebugProperties.h"
#include "diag/Logger.h"

namespace {

int64_t UnitDivisor(TimeUnit unit)
{
    switch (unit) {
        case TIME_UNIT_MS:
            return 1000000;
        case TIME_UNIT_US:
            return 1000;
        case TIME_UNIT_NS:
            return 1;
        default:
            return 1000000000;
    }
}

const char* UnitText(TimeUnit unit)
{
    switch (unit) {
        case TIME_UNIT_MS:
            return "ms";
        case TIME_UNIT_US:
            return "us";
        case TIME_UNIT_NS:
            return "ns";
        default:
            return "s";
    }
}

constexpr std::string_view kTimerSuffix = ".Timer";

}  // namespace

int64_t ScopeTimer::MonotonicNanoseconds()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

ScopeTimer::ScopeTimer(std::string_view tag, int unit, bool accumulateRecords, Clock clockSource)
    : reportUnit(static_cast<TimeUnit>(unit)),
      accumulate(accumulateRecords),
      clock(clockSource != nullptr ? clockSource : MonotonicNanoseconds)
{
    // The name is only ever printed with the time switch on.
    if (!GetDebugSwitches().timeEnable) return;
    if (tag.size() > kInlineTagBytes) {
        longName.assign(tag.data(), tag.size());
        longName.append(kTimerSuffix.data(), kTimerSuffix.size());
        return;
    }
    if (!tag.empty()) std::memcpy(inlineName, tag.data(), tag.size());
    std::memcpy(inlineName + tag.size(), kTimerSuffix.data(), kTimerSuffix.size());
    inlineName[tag.size() + kTimerSuffix.size()] = '\0';
}

ScopeTimer::~ScopeTimer()
{
    if (!accumulate || !GetDebugSwitches().timeEnable) return;
    for (const auto& record : timeRecords) WriteLine(record.first, record.second);
}

void ScopeTimer::StartClock(std::string_view label)
{
    stepLabel.assign(label.data(), label.size());
    startTime = clock();
}

void ScopeTimer::StopClock()
{
    const int64_t now = clock();
    stopTime = now;
    // Integer division drops the remainder: 2700000 ns in milliseconds is reported as 2.
    const int64_t elapsed = (now - startTime) / UnitDivisor(reportUnit);
    if (accumulate) {
        timeRecords.emplace_back(stepLabel, elapsed);
    } else {
        WriteLine(stepLabel, elapsed);
    }
}

void ScopeTimer::SortRecords()
{
    // std::sort is not stable, so records with equal durations may change their order.
    std::sort(timeRecords.begin(), timeRecords.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
}

const char* ScopeTimer::TimerName() const
{
    return longName.empty() ? inlineName : longName.c_str();
}

void ScopeTimer::WriteLine(const std::string& label, int64_t elapsed) const
{
    VRL::LogDebug(TimerName(), "[Time] %-40s: %lld %s", label.c_str(),
                  static_cast<long long>(elapsed), UnitText(reportUnit));
}
