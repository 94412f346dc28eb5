/*
 * Pins how property text becomes on/off switches. GetProperty is run over a table of values and
 * must see a changed property at its next call, while GetDebugSwitches must fill its switches once
 * and hand out the same object afterwards. PropertyScope sets the properties of a case, but the
 * switches last as long as the process, so the last test needs one in which nothing has read them
 * yet.
 */
#include "diag/DebugProperties.h"

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace {

using veduz_test::PropertyScope;

struct PropertyValueCase {
    const char* value;  // null: unset
    bool on;
};

class GetPropertyPrefixRule : public ::testing::TestWithParam<PropertyValueCase> {};

TEST_P(GetPropertyPrefixRule, ValueIsOnOnlyWhenItStartsWithOneOrTrue)
{
    PropertyScope props;
    // A null value clears the property, so the unset row takes the same path as the others.
    props.Set("vendor.camera.vrl.mot.test.key", GetParam().value);
    EXPECT_EQ(GetProperty("vendor.camera.vrl.mot.test.key"), GetParam().on)
        << (GetParam().value ? GetParam().value : "(unset)");
}

// Only the start of the value counts, and the case of "true" does not: "10" and "trueish" are on,
// while " 1" with its leading blank and the incomplete "tru" are off.
INSTANTIATE_TEST_SUITE_P(
    Values, GetPropertyPrefixRule,
    ::testing::Values(PropertyValueCase{"1", true}, PropertyValueCase{"10", true},
                      PropertyValueCase{"1x", true}, PropertyValueCase{"true", true},
                      PropertyValueCase{"TRUE", true}, PropertyValueCase{"True", true},
                      PropertyValueCase{"trueish", true}, PropertyValueCase{"0", false},
                      PropertyValueCase{"false", false}, PropertyValueCase{"yes", false},
                      PropertyValueCase{"on", false}, PropertyValueCase{" 1", false},
                      PropertyValueCase{"tru", false}, PropertyValueCase{"", false},
                      PropertyValueCase{nullptr, false}));

TEST(GetPropertyTest, NullKeyIsOff)
{
    EXPECT_FALSE(GetProperty(nullptr));
}

TEST(GetPropertyTest, BypassKeyFollowsThePropertyFromCallToCall)
{
    PropertyScope props;
    EXPECT_EQ(kMotAlgoBypassProperty, "vendor.camera.vrl.MotAlgo.bypass");
    EXPECT_FALSE(GetProperty(kMotAlgoBypassProperty.c_str()));
    props.Set("vendor.camera.vrl.MotAlgo.bypass", "1");
    EXPECT_TRUE(GetProperty(kMotAlgoBypassProperty.c_str()));
    props.Set("vendor.camera.vrl.MotAlgo.bypass", nullptr);
    EXPECT_FALSE(GetProperty(kMotAlgoBypassProperty.c_str()));
}

TEST(GetDebugSwitchesTest, ReadsEveryKeyOnceAndIgnoresLaterChanges)
{
    PropertyScope props;
    props.Set("vendor.camera.vrl.mot.time.enable", "1");
    props.Set("vendor.camera.vrl.mot.debuglog.enable", "TRUE");
    // "yes" starts with neither 1 nor true, so logiDisable stays false although its property is
    // set.
    props.Set("vendor.camera.vrl.mot.logi.disable", "yes");
    props.Set("vendor.camera.vrl.mot.memorydebug.enable", "true");
    props.Set("vendor.camera.vrl.mot.dumpfile.enable", "0");
    props.Set("vendor.camera.vrl.mot.acckernelversionshow.enable", "1");
    const DebugSwitches& s = GetDebugSwitches();
    // timeEnable was set to "1" above, so finding it off means the switches were filled earlier in
    // this process and the checks below could not hold.
    if (!s.timeEnable) GTEST_SKIP() << "switches already filled; run in its own process";
    EXPECT_TRUE(s.debuglogEnable);
    EXPECT_FALSE(s.systraceEnable);
    EXPECT_FALSE(s.logiDisable);
    EXPECT_TRUE(s.memorydebugEnable);
    EXPECT_FALSE(s.dumpfileEnable);
    EXPECT_TRUE(s.acckernelversionshowEnable);

    // Both properties now say the opposite of what was read first; the filled switches must show
    // neither change.
    props.Set("vendor.camera.vrl.mot.systrace.enable", "1");
    props.Set("vendor.camera.vrl.mot.debuglog.enable", nullptr);
    EXPECT_EQ(&GetDebugSwitches(), &s);
    EXPECT_FALSE(GetDebugSwitches().systraceEnable);
    EXPECT_TRUE(GetDebugSwitches().debuglogEnable);
}

}  // namespace
