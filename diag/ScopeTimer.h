// Timing scope: measures a named step on the monotonic clock and writes its
// duration as a level-D line under the tag "<tag>.Timer". With the time
// switch off it reads no clock and writes nothing, and it never allocates
// for a tag of up to kInlineTagBytes characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/DebugProperties.h"

enum TimeUnit : int {
    TIME_UNIT_S = 0,
    TIME_UNIT_MS = 1,
    TIME_UNIT_US = 2,
    TIME_UNIT_NS = 3,
};

class ScopeTimer {
public:
    // Nanoseconds of a monotonic clock.
    using Clock = int64_t (*)();
    static int64_t MonotonicNanoseconds();

    static constexpr std::size_t kInlineTagBytes = 40;

    // unit: a TimeUnit (other values report seconds). accumulate: collect
    // every Stop and write the lines when the scope ends. clock: tests
    // replace the monotonic clock to get exact durations.
    ScopeTimer(std::string_view tag, int unit, bool accumulate, Clock clock = MonotonicNanoseconds);
    ~ScopeTimer();

    ScopeTimer(const ScopeTimer&) = delete;
    ScopeTimer& operator=(const ScopeTimer&) = delete;

    // Both do nothing with the time switch off; inline, so that every
    // scope of every frame costs no call then.
    void Start(std::string_view label)
    {
        if (GetDebugSwitches().timeEnable) StartClock(label);
    }
    void Stop()
    {
        if (GetDebugSwitches().timeEnable) StopClock();
    }
    // Orders the accumulated records by elapsed value, ascending.
    void SortRecords();

private:
    void StartClock(std::string_view label);
    void StopClock();
    void WriteLine(const std::string& label, int64_t elapsed) const;
    const char* TimerName() const;

    // The tag followed by ".Timer": inline when it fits, else in longName.
    // Made only when the time switch is on.
    char inlineName[kInlineTagBytes + sizeof ".Timer"];
    std::string longName;
    std::string stepLabel;
    int64_t startTime = 0;  // monotonic nanoseconds
    int64_t stopTime = 0;   // monotonic nanoseconds
    std::vector<std::pair<std::string, int64_t>> timeRecords;
    TimeUnit reportUnit;  // any value other than ms, us and ns reports seconds
    bool accumulate;
    Clock clock;
};
