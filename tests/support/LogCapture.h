// Test helpers around the host stand-in: log capture, properties, trace
// capture.
#pragma once

#include <string>
#include <vector>

#include "VeDuzPlatformHost.h"

namespace veduz_test {

struct CapturedLog {
    int prio;
    std::string tag;
    std::string text;
};

// Collects every log message while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLog> Lines() const;
    // Texts of the messages with this full tag (e.g. "VRL.VeDuz.CMotAlgo").
    std::vector<std::string> Texts(const std::string& tag) const;
    // Number of messages whose text contains the fragment.
    int Count(const std::string& fragment) const;
    void Clear();

private:
    static void Sink(int prio, const char* tag, const char* text, void* user);
    std::vector<CapturedLog> lines;
};

struct TraceEvent {
    bool begin;
    std::string name;
};

// Collects every trace event while it lives.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    std::vector<TraceEvent> events;

private:
    static void Sink(int begin, const char* name, void* user);
};

// Sets properties for one test and clears every property afterwards.
class PropertyScope {
public:
    PropertyScope() { veduz_host_property_clear_all(); }
    ~PropertyScope() { veduz_host_property_clear_all(); }
    PropertyScope(const PropertyScope&) = delete;
    PropertyScope& operator=(const PropertyScope&) = delete;
    void Set(const char* key, const char* value) { veduz_host_property_set(key, value); }
};

// The debug switches are read once per process. Call at the start of a test
// that needs these switches; it skips the test when the record was already
// filled differently (the test then needs its own process, as under CTest).
// Returns false when the test should stop.
bool UseDebugSwitches(bool debuglog, bool time = false, bool systrace = false,
                      bool logiDisable = false, bool dumpfile = false);

}  // namespace veduz_test

#define VEDUZ_USE_DEBUG_SWITCHES(...)                                         \
    do {                                                                      \
        if (!::veduz_test::UseDebugSwitches(__VA_ARGS__)) {                   \
            GTEST_SKIP() << "debug switches already filled in this process; " \
                            "run this test in its own process";               \
        }                                                                     \
    } while (0)
