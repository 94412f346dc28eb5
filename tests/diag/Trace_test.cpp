#include "diag/Trace.h"

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace {

using veduz_test::PropertyScope;
using veduz_test::TraceCapture;

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override { veduz_host_trace_reset(); }
    void TearDown() override { veduz_host_trace_reset(); }
    PropertyScope props;
};

TEST_F(TraceTest, CameraCategoryEnabledRecordsNestedSections)
{
    VEDUZ_USE_DEBUG_SWITCHES(false, false, true);
    props.Set("debug.atrace.tags.enableflags", "0x400");
    TraceCapture trace;
    TraceBegin("MotAlgoProcess");
    TraceBegin("inner");
    TraceEnd();
    TraceEnd();
    ASSERT_EQ(trace.events.size(), 4u);
    EXPECT_TRUE(trace.events[0].begin);
    EXPECT_EQ(trace.events[0].name, "MotAlgoProcess");
    EXPECT_EQ(trace.events[1].name, "inner");
    EXPECT_FALSE(trace.events[2].begin);
    EXPECT_FALSE(trace.events[3].begin);
}

TEST_F(TraceTest, OtherCategoriesOnlyTraceNothing)
{
    VEDUZ_USE_DEBUG_SWITCHES(false, false, true);
    props.Set("debug.atrace.tags.enableflags", "1023");
    TraceCapture trace;
    TraceBegin("MotAlgoInit");
    TraceEnd();
    EXPECT_TRUE(trace.events.empty());
}

TEST_F(TraceTest, SwitchOffTracesNothingEvenWithCategoryOn)
{
    VEDUZ_USE_DEBUG_SWITCHES(false, false, false);
    props.Set("debug.atrace.tags.enableflags", "1024");
    TraceCapture trace;
    TraceBegin("MotAlgoInit");
    TraceEnd();
    EXPECT_TRUE(trace.events.empty());
}

}  // namespace
