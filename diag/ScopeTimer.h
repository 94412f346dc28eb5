// Timing scope: measures a named step on the monotonic clock and writes its
// duration as a level-D line under the tag "<tag>.Timer". With the time
// switch off it reads no clock and writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum TimeUnit : int {
    TIME_UNIT_S = 0,
    TIME_UNIT_MS = 1,
    TIME_UNIT_US = 2,
    TIME_UNIT_NS = 3,
};

class ScopeTimer {
public:
    // unit: a TimeUnit (other values report seconds). accumulate: collect
    // every Stop and write the lines when the scope ends.
    ScopeTimer(const std::string& tag, int unit, bool accumulate);
    ~ScopeTimer();

    ScopeTimer(const ScopeTimer&) = delete;
    ScopeTimer& operator=(const ScopeTimer&) = delete;

    void Start(const std::string& label);
    void Stop();
    // Orders the accumulated records by elapsed value, ascending.
    void SortRecords();

private:
    void WriteLine(const std::string& label, int64_t elapsed) const;

    std::string timerName;
    std::string stepLabel;
    int64_t startTime = 0;  // monotonic nanoseconds
    int64_t stopTime = 0;   // monotonic nanoseconds
    std::vector<std::pair<std::string, int64_t>> timeRecords;
    int reportUnit;
    bool accumulate;
};
