/*
 * Runs one nested pair of trace sections under different switch and category settings and compares
 * what was recorded with the full nesting or with nothing. Each case sets the switch and the
 * category property first, then starts a capture, makes the calls and turns the captured events
 * into strings. Host trace state is reset on both sides of a case.
 */
#include "diag/Trace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace {

using veduz_test::PropertyScope;
using veduz_test::TraceCapture;

struct TraceCase {
    const char* name;
    bool systrace;            // the library's trace switch
    // Decimal or hex text. 0x400 and 1024 are both bit 10, 1025 adds bit 0, and 1023 sets bits 0
    // to 9 but not bit 10.
    const char* enableflags;  // the system trace's categories
    bool traced;              // the camera category is on and so is the switch
};

void PrintTo(const TraceCase& c, std::ostream* os)
{
    *os << c.name;
}

// The switches are read once per process, so every case runs in its own.
class TraceOf : public ::testing::TestWithParam<TraceCase> {
protected:
    void SetUp() override { veduz_host_trace_reset(); }
    void TearDown() override { veduz_host_trace_reset(); }
    PropertyScope props;
};

TEST_P(TraceOf, RecordsNestedSectionsOnlyForTheCameraCategory)
{
    const TraceCase& c = GetParam();
    // Switch and property must be in place before the first TraceBegin, because a value already
    // read stays for the process.
    VEDUZ_USE_DEBUG_SWITCHES(false, false, c.systrace);
    props.Set("debug.atrace.tags.enableflags", c.enableflags);
    TraceCapture trace;
    TraceBegin("MotAlgoProcess");
    TraceBegin("inner");
    TraceEnd();
    TraceEnd();
    std::vector<std::string> events;
    for (const auto& e : trace.events) events.push_back((e.begin ? "B " : "E ") + e.name);
    // End events carry no name, so both closings read "E ".
    const std::vector<std::string> nested = {"B MotAlgoProcess", "B inner", "E ", "E "};
    EXPECT_EQ(events, c.traced ? nested : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Categories, TraceOf,
                         ::testing::Values(TraceCase{"CameraHex", true, "0x400", true},
                                           TraceCase{"CameraAmongOthers", true, "1025", true},
                                           TraceCase{"OtherCategoriesOnly", true, "1023", false},
                                           TraceCase{"NoCategory", true, "0", false},
                                           TraceCase{"SwitchOff", false, "1024", false}),
                         [](const ::testing::TestParamInfo<TraceCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
