// The Python package's helper on every kind of double: the records it builds
// against the replay tool's own formulas, the statuses of what it refuses,
// and what it makes of a MotAlgoProcess that answers wrongly. Built with the
// sanitizers like the rest, so that no input reaches undefined behaviour.
#include "VeDuzBinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ReplayRecord.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Each row of a table of cases is named by its name.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& row)
{
    // GoogleTest accepts only letters, digits and underscores here and wants each name unique
    // within its suite, so a new row's name has to keep to both.
    return row.param.name;
}

// What the stand-in process does with the list it is handed.
struct Answer {
    MotResultCode code = RC_OK;
    int32_t count = -100;  // -100: the list's count is left alone
    // The field is written through a cast to uint8_t, so 255 is the largest row that can be faked.
    int extra = -1;        // >= 0: the first record's extra
    // Tells a refusal made before the process was reached (0) from an answer that was judged
    // afterwards (1).
    int calls = 0;
};
// Shared by the tests and StandInProcess. Building a Frame resets it, so a test sets its answer
// after the Frame exists, and a second Frame would wipe the first one's answer.
Answer g_answer;

// With the default Answer it changes nothing and returns RC_OK, so the helper reads back the very
// list it wrote, as if each detection had been tracked. A test departs from that one field at a
// time through g_answer.
MotResultCode StandInProcess(void*, MotProcessParam* param, uint64_t size)
{
    ++g_answer.calls;
    EXPECT_EQ(size, sizeof(MotProcessParam));
    if (g_answer.count != -100) param->objects->count = g_answer.count;
    if (g_answer.extra >= 0) param->objects->objs[0].extra = static_cast<uint8_t>(g_answer.extra);
    return g_answer.code;
}

// A frame over a list that starts at an odd address, as packed records may.
class Frame {
public:
    // The extra byte in raw leaves room for the shift by one. The vector starts out zeroed, so the
    // list's count is 0 until the helper writes it. The frame keeps the address of the param
    // member, so a Frame has to stay where it was built and must not be moved.
    Frame(int32_t width, int32_t height)
        : raw(sizeof(MotObjectList) + 1), frame(std::make_unique<VeduzBindingFrame>())
    {
        // Zero is the resting state the tests count on: no class map, no timing, and a last number
        // of 0, so the first frame handed over gets number 1.
        std::memset(frame.get(), 0, sizeof(VeduzBindingFrame));
        list = reinterpret_cast<MotObjectList*>(raw.data() + 1);
        std::memset(&param, 0, sizeof(param));
        param.objects = list;
        frame->process = StandInProcess;
        frame->param = &param;
        frame->objects = list;
        frame->width = width;
        frame->height = height;
        frame->frameMicros = 40000;
        g_answer = Answer();
    }
    // Gives two ways in: frame->x reaches the helper's own struct, while frame.x reaches this
    // class's list and param.
    VeduzBindingFrame* operator->() { return frame.get(); }
    VeduzBindingFrame* get() { return frame.get(); }
    // The record may be misaligned. Tests therefore read its fields as +Record(k).conf: the unary
    // plus makes a copy, where EXPECT_EQ would otherwise bind a reference to a misaligned field.
    const MotObjectInfo& Record(int k) const { return list->objs[k]; }

    std::vector<unsigned char> raw;
    std::unique_ptr<VeduzBindingFrame> frame;
    MotObjectList* list;
    MotProcessParam param;
};

using veduz_test::IsReplayRecord;

// Doubles where the rounding, the clipping and the conversions have edges.
const double kEdgeValues[] = {0.0,
                              -0.0,
                              0.5,
                              1.5,
                              2.5,
                              -0.5,
                              0.49999999999999994,
                              std::nextafter(1.5, 0.0),
                              5e-324,
                              -5e-324,
                              639.5,
                              640.0,
                              640.5,
                              8191.5,
                              2147483646.5,
                              2147483647.0,
                              2147483647.4999998,
                              2147483647.5,
                              4503599627370495.5,
                              9007199254740993.0,
                              1e300,
                              -1e300,
                              DBL_MAX,
                              -DBL_MAX};

struct Limits {
    int32_t width, height;
};

class EdgeValueTest : public ::testing::TestWithParam<Limits> {};

// The values catch near misses in rounding. 2.5 must give 3, where rounding half to even gives 2,
// and 0.49999999999999994 must give 0, where adding 0.5 and taking the floor gives 1, because the
// sum itself rounds up to 1.0.
TEST_P(EdgeValueTest, EveryFiniteBoxBecomesTheReplayToolsRecord)
{
    const Limits limits = GetParam();
    Frame frame(limits.width, limits.height);
    const int32_t n = static_cast<int32_t>(std::size(kEdgeValues));
    // Guards the writes below: a longer table of values would run past the rows a frame can hold.
    ASSERT_LE(n, MOT_OBJECT_LIST_CAPACITY);
    const int32_t labels[] = {MOT_LABEL_HUMAN, MOT_LABEL_CAT, 0, -7};
    // For a fixed corner the index is only a shift modulo 24, so each value visits that corner
    // once. Row 0 takes entries 0, 5, 10 and 15: 0.0, -0.5, 639.5 and 2147483647. In a 640 by 480
    // image that becomes 0, 0, 640 and 480, with the mass centre at (320, 240) and, being a human,
    // the head centre at y = 60.
    for (int32_t k = 0; k < n; ++k) {
        // Each value once in every corner, beside its neighbours.
        for (int c = 0; c < 4; ++c) frame->boxes[k][c] = kEdgeValues[(k + c * 5) % n];
        // Sevenths mostly have no exact float, so a score that took a detour through another
        // computation would show up in the byte comparison.
        frame->scores[k] = static_cast<float>(k) / 7;
        // Only the human label fills the head centre. The other three check that it stays zero,
        // and two of them are labels that may not be positive.
        frame->classes[k] = labels[k % 4];
    }
    ASSERT_EQ(veduz_binding_write(frame.get(), VEDUZ_BINDING_TLBR, n), 0);
    for (int32_t k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(IsReplayRecord(frame.Record(k), frame->boxes[k], frame->scores[k],
                                   labels[k % 4], limits.width, limits.height, k));
    }
}

// Here the helper must first turn the box into corners, and rounding may happen only after that.
// Rounding the position and the size separately would give other pixels for values such as 2.5 and
// 639.5.
TEST_P(EdgeValueTest, OtherFormatsAreTheirCornersInDoubleArithmetic)
{
    const Limits limits = GetParam();
    Frame frame(limits.width, limits.height);
    // Leaves out the last four values, 1e300 and DBL_MAX with both signs, whose sums could become
    // infinite and be refused. The 20 that remain set the modulus below.
    const int32_t n = static_cast<int32_t>(std::size(kEdgeValues)) - 4;  // no overflow
    for (int32_t form : {VEDUZ_BINDING_TLWH, VEDUZ_BINDING_CXCYWH}) {
        for (int32_t k = 0; k < n; ++k) {
            for (int c = 0; c < 4; ++c) frame->boxes[k][c] = kEdgeValues[(k + c * 3) % n];
            frame->scores[k] = 0.5f;
            frame->classes[k] = MOT_LABEL_HUMAN;
        }
        // The boxes are copied before the call, so the expected corners do not depend on what the
        // helper does to its input array.
        std::vector<std::array<double, 4>> given(n);
        for (int32_t k = 0; k < n; ++k) std::copy_n(frame->boxes[k], 4, given[k].begin());
        ASSERT_EQ(veduz_binding_write(frame.get(), form, n), 0);
        for (int32_t k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            const double* g = given[k].data();
            // Row 4 holds 2.5, a hair under 1.5, 639.5 and 8191.5. As TLWH the right edge is 642
            // and the bottom about 8193, so a 640 by 480 image gets 3, 1, 640, 480.
            double corners[4] = {g[0], g[1], g[0] + g[2], g[1] + g[3]};
            // The same row 4 as a centre has a half width of 319.75: left is -317.25 and right
            // 322.25, which gives 0 and 322. The half is formed first and then added, since
            // another order of operations could round differently.
            if (form == VEDUZ_BINDING_CXCYWH) {
                const double halfWidth = g[2] * 0.5, halfHeight = g[3] * 0.5;
                corners[0] = g[0] - halfWidth;
                corners[1] = g[1] - halfHeight;
                corners[2] = g[0] + halfWidth;
                corners[3] = g[1] + halfHeight;
            }
            EXPECT_TRUE(IsReplayRecord(frame.Record(k), corners, 0.5f, MOT_LABEL_HUMAN,
                                       limits.width, limits.height, k));
        }
    }
}

// The upper limit is applied last and so wins over the lower bound of 0. With a width of -5 every
// x becomes -5, and with a width of 0 every x becomes 0. The INT32_MAX pair checks that values
// just above it are clipped before the conversion to 32 bits.
INSTANTIATE_TEST_SUITE_P(Images, EdgeValueTest,
                         ::testing::Values(Limits{640, 480}, Limits{1, 1}, Limits{8192, 8192},
                                           Limits{kInt32Max, kInt32Max}, Limits{0, 0},
                                           Limits{-5, std::numeric_limits<int32_t>::min()}));

// One detection of a refused frame: which field holds which value.
struct Refusal {
    const char* name;
    int32_t form;
    int column;  // 0-3 box, 4 score, 5 class
    double value;
    int32_t status;
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// The bad value sits in the middle of three rows that are otherwise valid, so a check of the first
// or last row alone would miss it. Writing and tracking must agree on the status, and the process
// must not have been called.
TEST_P(RefusalTest, IsNamedByItsStatus)
{
    const Refusal& refusal = GetParam();
    Frame frame(640, 480);
    for (int k = 0; k < 3; ++k) {
        const double box[4] = {10.0 * k, 10, 10.0 * k + 5, 20};
        std::copy_n(box, 4, frame->boxes[k]);
        std::copy_n(box, 4, frame->dets[k]);
        frame->scores[k] = 0.5f;
        frame->dets[k][4] = 0.5;
        // Both layouts are filled for each case, the separate arrays and the rows of six, so only
        // the form passed decides which one is read.
        frame->classes[k] = frame->dets[k][5] = 1;
    }
    // A row of dets holds box, score and class side by side, so the column is its index directly.
    // The other forms keep the three in separate arrays.
    if (refusal.form == VEDUZ_BINDING_DETS) {
        frame->dets[1][refusal.column] = refusal.value;
    } else if (refusal.column < 4) {
        frame->boxes[1][refusal.column] = refusal.value;
    } else if (refusal.column == 4) {
        // NaN and infinity survive the narrowing to float. The scores that overflow only on
        // narrowing are therefore tried in the dets form, whose scores are doubles.
        frame->scores[1] = static_cast<float>(refusal.value);
    } else {
        frame->classes[1] = refusal.value;
    }
    EXPECT_EQ(veduz_binding_write(frame.get(), refusal.form, 3), refusal.status);
    EXPECT_EQ(veduz_binding_track(frame.get(), refusal.form, 3), refusal.status);
    EXPECT_EQ(g_answer.calls, 0);
}

constexpr int32_t kTlbr = VEDUZ_BINDING_TLBR, kTlwh = VEDUZ_BINDING_TLWH;
constexpr int32_t kCxcywh = VEDUZ_BINDING_CXCYWH, kDets = VEDUZ_BINDING_DETS;
constexpr int32_t kBoxes = VEDUZ_BINDING_BOXES_NOT_FINITE;
constexpr int32_t kScores = VEDUZ_BINDING_SCORES_NOT_FINITE;
constexpr int32_t kLabels = VEDUZ_BINDING_LABELS_BEYOND_32_BITS;
constexpr int32_t kClassesNotFinite = VEDUZ_BINDING_CLASSES_NOT_FINITE;
constexpr int32_t kNotWhole = VEDUZ_BINDING_CLASSES_NOT_WHOLE;
// The smallest double that float32 rounds to infinity.
const double kFloatOverflow = std::ldexp(0x1.ffffffp0, 127);

// The same class can be refused differently by form: NaN is beyond 32 bits in the class array but
// not finite in dets. The ranges differ too. Dets refuses -2147483648, while the class array takes
// it and refuses only from -2147483649 down. kFloatOverflow lies halfway between FLT_MAX and 2 to
// the 128th, and the tie rounds to infinity.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusalTest,
    ::testing::Values(Refusal{"nan_left", kTlbr, 0, kNaN, kBoxes},
                      Refusal{"inf_bottom", kTlbr, 3, kInf, kBoxes},
                      Refusal{"minus_inf_top", kTlwh, 1, -kInf, kBoxes},
                      Refusal{"cxcywh_width_overflows", kCxcywh, 2, kInf, kBoxes},
                      Refusal{"nan_score", kTlbr, 4, kNaN, kScores},
                      Refusal{"inf_score", kTlbr, 4, kInf, kScores},
                      Refusal{"label_above", kTlbr, 5, 2147483648.0, kLabels},
                      Refusal{"label_below", kCxcywh, 5, -2147483649.0, kLabels},
                      Refusal{"label_nan", kTlbr, 5, kNaN, kLabels},
                      Refusal{"label_huge", kTlbr, 5, 1e300, kLabels},
                      Refusal{"dets_nan_box", kDets, 2, kNaN, kBoxes},
                      Refusal{"dets_score_overflows", kDets, 4, kFloatOverflow, kScores},
                      Refusal{"dets_score_below_overflows", kDets, 4, -kFloatOverflow, kScores},
                      Refusal{"dets_score_huge", kDets, 4, 1e300, kScores},
                      Refusal{"dets_score_nan", kDets, 4, kNaN, kScores},
                      Refusal{"dets_class_nan", kDets, 5, kNaN, kClassesNotFinite},
                      Refusal{"dets_class_inf", kDets, 5, -kInf, kClassesNotFinite},
                      Refusal{"dets_class_half", kDets, 5, 1.5, kNotWhole},
                      Refusal{"dets_class_2_31", kDets, 5, 2147483648.0, kNotWhole},
                      Refusal{"dets_class_minus_2_31", kDets, 5, -2147483648.0, kNotWhole},
                      Refusal{"dets_class_huge", kDets, 5, 1e300, kNotWhole},
                      Refusal{"dets_class_tiny", kDets, 5, 5e-324, kNotWhole}),
    CaseName<Refusal>);

// Every number given is finite, so checking the input alone is not enough; the computed corners
// must be checked too. DBL_MAX + DBL_MAX is infinite, and so is -DBL_MAX minus half of DBL_MAX.
TEST(BindingTest, CornersThatOverflowAreRefused)
{
    const double boxes[][4] = {{DBL_MAX, 0, DBL_MAX, 10},    // tlwh: right
                               {0, -DBL_MAX, 10, -DBL_MAX},  // tlwh: bottom
                               {-DBL_MAX, 0, DBL_MAX, 10}};  // cxcywh: left
    const int32_t forms[] = {kTlwh, kTlwh, kCxcywh};
    for (int k = 0; k < 3; ++k) {
        Frame frame(640, 480);
        std::copy_n(boxes[k], 4, frame->boxes[0]);
        // The refused call must leave the boxes as they were, because the next call reads the same
        // array.
        EXPECT_EQ(veduz_binding_write(frame.get(), forms[k], 1), kBoxes) << k;
        // The same numbers as corners are finite.
        EXPECT_EQ(veduz_binding_write(frame.get(), kTlbr, 1), 0) << k;
    }
}

TEST(BindingTest, TheLargestScoresAndClassesAreTaken)
{
    Frame frame(640, 480);
    // The accepted side of the limits: the double just below kFloatOverflow rounds down to
    // FLT_MAX, and 1e-46, less than half the smallest float above zero, becomes 0 rather than an
    // error.
    const double scores[] = {FLT_MAX, std::nextafter(kFloatOverflow, 0.0), -FLT_MAX, 1e-46};
    const double classes[] = {2147483647.0, -2147483647.0, -0.0, 3};
    for (int k = 0; k < 4; ++k) {
        const double det[6] = {0, 0, 10, 10, scores[k], classes[k]};
        std::copy_n(det, 6, frame->dets[k]);
    }
    ASSERT_EQ(veduz_binding_write(frame.get(), kDets, 4), 0);
    EXPECT_EQ(+frame.Record(0).conf, FLT_MAX);
    EXPECT_EQ(+frame.Record(1).conf, FLT_MAX);
    EXPECT_EQ(+frame.Record(2).conf, -FLT_MAX);
    EXPECT_EQ(+frame.Record(3).conf, 0.0f);
    EXPECT_EQ(+frame.Record(0).label, kInt32Max);
    EXPECT_EQ(+frame.Record(1).label, -kInt32Max);
    EXPECT_EQ(+frame.Record(2).label, 0);
    // All four rows are written, but only the one with label 3 counts as tracked; a label outside
    // the tracked ones is no error.
    EXPECT_EQ(frame->trackedCount, 1);
}

// An id lands on entry id + 1, held to the range 0 to 4: -1 takes entry 0 (label 3), 1 takes entry
// 2 (label 2), and 3 takes entry 4 (label 2). The extreme ids are there because 2147483647 + 1
// does not fit in 32 bits.
TEST(BindingTest, AClassMapClipsIdsBelowAndAboveItsTable)
{
    Frame frame(640, 480);
    // Ids 0, 1 and 2 map to 1, 2, 3; every other id takes an end entry
    // (id 3 the last one itself), here labels of their own.
    const int32_t table[] = {3, 1, 2, 3, 2};
    frame->classLabels = table;
    frame->classLabelCount = 5;
    const double classes[] = {-2147483648.0, -1, 0, 1, 2, 3, 4, 2147483647.0};
    const int32_t labels[] = {3, 3, 1, 2, 3, 2, 2, 2};
    const int32_t n = static_cast<int32_t>(std::size(classes));
    for (int k = 0; k < n; ++k) {
        const double box[4] = {0, 0, 10, 10};
        std::copy_n(box, 4, frame->boxes[k]);
        frame->classes[k] = classes[k];
    }
    ASSERT_EQ(veduz_binding_track(frame.get(), kTlbr, n), n);
    for (int k = 0; k < n; ++k) {
        // Several ids share a label here (-1 and 2 both become 3), so the class in the results
        // cannot be worked back from the label. It has to come from the input row that the record
        // names.
        EXPECT_EQ(+frame.Record(k).label, labels[k]) << k;
        // Given back as the input's class.
        EXPECT_EQ(frame->results[k].label, static_cast<int32_t>(classes[k])) << k;
    }
    EXPECT_EQ(frame->trackedCount, n);
}

struct InvalidCall {
    const char* name;
    int32_t form;
    int32_t n;
    bool nullObjects, nullProcess, emptyMap;
};

class InvalidCallTest : public ::testing::TestWithParam<InvalidCall> {};

// Each case breaks one thing in a call that would otherwise be valid. The list's count is still
// the 0 it was built with, which shows that nothing was written before the refusal.
TEST_P(InvalidCallTest, IsRefusedWithoutTouchingTheList)
{
    const InvalidCall& call = GetParam();
    Frame frame(640, 480);
    const int32_t table[] = {0};
    if (call.nullObjects) frame->objects = nullptr;
    if (call.nullProcess) frame->process = nullptr;
    // The table is set but classLabelCount stays 0: a map without entries has no end entry to clip
    // to.
    if (call.emptyMap) frame->classLabels = table;
    for (auto* function : {veduz_binding_track, veduz_binding_process}) {
        EXPECT_EQ(function(frame.get(), call.form, call.n), VEDUZ_BINDING_INVALID_CALL);
    }
    // Only track and process are held to refuse a missing process; the case says nothing about
    // write.
    if (!call.nullProcess) {
        EXPECT_EQ(veduz_binding_write(frame.get(), call.form, call.n), VEDUZ_BINDING_INVALID_CALL);
    }
    EXPECT_EQ(g_answer.calls, 0);
    EXPECT_EQ(+frame.list->count, 0);
}

// The forms lie just outside the valid ones, carry a flag bit that is not accepted, or have only
// the sign bit set, so flags and form both have to be checked.
INSTANTIATE_TEST_SUITE_P(
    Calls, InvalidCallTest,
    ::testing::Values(InvalidCall{"form_below", -1, 1, false, false, false},
                      InvalidCall{"form_above", 4, 1, false, false, false},
                      InvalidCall{"unknown_flag", 0x40, 1, false, false, false},
                      InvalidCall{"lowest_form", std::numeric_limits<int32_t>::min(), 1, false,
                                  false, false},
                      InvalidCall{"negative_count", kTlbr, -1, false, false, false},
                      InvalidCall{"beyond_capacity", kDets, 61, false, false, false},
                      InvalidCall{"no_list", kTlbr, 1, true, false, false},
                      InvalidCall{"no_process", kTlbr, 1, false, true, false},
                      InvalidCall{"empty_class_map", kTlbr, 1, false, false, true}),
    CaseName<InvalidCall>);

// The form is valid and the count is 0, so the null frame is the only ground for refusal.
TEST(BindingTest, ANullFrameIsRefused)
{
    EXPECT_EQ(veduz_binding_write(nullptr, kTlbr, 0), VEDUZ_BINDING_INVALID_CALL);
    EXPECT_EQ(veduz_binding_process(nullptr, kTlbr, 0), VEDUZ_BINDING_INVALID_CALL);
    EXPECT_EQ(veduz_binding_track(nullptr, kTlbr, 0), VEDUZ_BINDING_INVALID_CALL);
}

// A stand-in's wrong answer and the status it becomes.
struct WrongAnswer {
    const char* name;
    MotResultCode code;
    int32_t count;
    int extra;
    int32_t status;
};

class WrongAnswerTest : public ::testing::TestWithParam<WrongAnswer> {};

TEST_P(WrongAnswerTest, BecomesItsStatus)
{
    const WrongAnswer& wrong = GetParam();
    // Run for both input layouts, since the answer is judged against the number of rows whichever
    // array they came from.
    for (int32_t form : {kTlbr, kDets}) {
        Frame frame(640, 480);
        for (int k = 0; k < 2; ++k) {
            const double det[6] = {10.0 * k, 0, 10.0 * k + 5, 10, 0.5, 1};
            std::copy_n(det, 4, frame->boxes[k]);
            std::copy_n(det, 6, frame->dets[k]);
            frame->classes[k] = 1;
        }
        // Set after the Frame is built, whose constructor has just reset g_answer.
        g_answer.code = wrong.code;
        g_answer.count = wrong.count;
        g_answer.extra = wrong.extra;
        EXPECT_EQ(veduz_binding_track(frame.get(), form, 2), wrong.status);
        EXPECT_EQ(g_answer.calls, 1);
        // A frame number is used up only when the process accepts the frame. After a failure
        // lastNumber stays 0, so the next frame would be number 1 again, and processCode keeps the
        // reason. An answer rejected for its contents comes after acceptance, so there the number
        // has moved on to 1.
        if (wrong.status == VEDUZ_BINDING_PROCESS_FAILED) {
            EXPECT_EQ(frame->processCode, wrong.code);
            EXPECT_EQ(frame->lastNumber, 0u);
        } else {
            EXPECT_EQ(frame->lastNumber, 1u);  // handed over
        }
    }
}

// Two rows go in, so 3 is the first count too many and 2 the first row index beyond them. Negative
// counts need a check of their own, as they would pass a test against the upper bound alone.
INSTANTIATE_TEST_SUITE_P(
    Answers, WrongAnswerTest,
    ::testing::Values(WrongAnswer{"refused", RC_InvalidArgument, -100, -1,
                                  VEDUZ_BINDING_PROCESS_FAILED},
                      WrongAnswer{"not_good", RC_NG, -100, -1, VEDUZ_BINDING_PROCESS_FAILED},
                      WrongAnswer{"count_above", RC_OK, 3, -1, VEDUZ_BINDING_COUNT_BEYOND_INPUT},
                      WrongAnswer{"count_below", RC_OK, -1, -1, VEDUZ_BINDING_COUNT_BEYOND_INPUT},
                      WrongAnswer{"lowest_count", RC_OK, std::numeric_limits<int32_t>::min(), -1,
                                  VEDUZ_BINDING_COUNT_BEYOND_INPUT},
                      WrongAnswer{"extra_beyond", RC_OK, -100, 2, VEDUZ_BINDING_ROW_BEYOND_INPUT},
                      WrongAnswer{"extra_last", RC_OK, -100, 255, VEDUZ_BINDING_ROW_BEYOND_INPUT}),
    CaseName<WrongAnswer>);

// The frame values: given, or the next number and its time.
struct FrameValues {
    const char* name;
    double frameMicros;
    uint64_t lastNumber;
    // Flags that are or-ed into the form; without them givenNumber and the tag of 77 are set but
    // must be ignored.
    int32_t given;
    uint64_t givenNumber;
    int32_t status;
    uint64_t number, tag;
};

class FrameValuesTest : public ::testing::TestWithParam<FrameValues> {};

// The frames hold no detections, which shows that an empty frame still reaches the process and
// still moves the number on.
TEST_P(FrameValuesTest, ReachTheProcessRecord)
{
    const FrameValues& values = GetParam();
    Frame frame(640, 480);
    frame->frameMicros = values.frameMicros;
    frame->lastNumber = values.lastNumber;
    frame->givenNumber = values.givenNumber;
    frame->givenTag = 77;
    EXPECT_EQ(veduz_binding_track(frame.get(), kTlbr | values.given, 0), values.status);
    if (values.status != 0) {
        // The time is judged before the handover, so a bad one never reaches the process.
        EXPECT_EQ(g_answer.calls, 0);
        return;
    }
    EXPECT_EQ(+frame.param.frameNumber, values.number);
    EXPECT_EQ(+frame.param.frameTag, values.tag);
    EXPECT_EQ(frame->lastNumber, values.number);
}

constexpr int32_t kNumber = VEDUZ_BINDING_NUMBER_GIVEN, kTag = VEDUZ_BINDING_TAG_GIVEN;
constexpr uint64_t kLast = std::numeric_limits<uint64_t>::max();

// The tag is number times frameMicros, rounded: 91 times 33333.33 gives 3033333. A given number
// may go back, 3 after 5. For frame 3 at 1e20 / 3 the time is 1e20, and taking away five times
// 2**64 leaves 7766279631452241920. An infinite time multiplied by frame 0 is NaN, hence nan_time.
// With the tag given the time is not needed, so an infinite one does no harm.
INSTANTIATE_TEST_SUITE_P(
    Values, FrameValuesTest,
    ::testing::Values(
        FrameValues{"first", 40000, 0, 0, 0, 0, 1, 40000},
        FrameValues{"next", 1e6 / 30, 90, 0, 0, 0, 91, 3033333},
        FrameValues{"given_number", 40000, 5, kNumber, 3, 0, 3, 120000},
        FrameValues{"given_tag", 40000, 5, kTag, 0, 0, 6, 77},
        FrameValues{"given_both", 40000, 5, kNumber | kTag, 1000, 0, 1000, 77},
        // Times of 2**64 us and more, modulo 2**64 (as Python's integers
        // compute them).
        FrameValues{"time_beyond_2_64", 1e20 / 3, 2, 0, 0, 0, 3, 7766279631452241920u},
        FrameValues{"time_of_a_late_frame", 1e6 / 30, 0, kNumber, 1ull << 60, 0, 1ull << 60,
                    6148914691239313408u},
        FrameValues{"wraps", 40000, kLast, 0, 0, 0, 0, 0},
        FrameValues{"infinite_time", 1e306, 0, kNumber, kLast, VEDUZ_BINDING_TAG_NOT_FINITE, 0, 0},
        FrameValues{"nan_time", kInf, 0, kNumber, 0, VEDUZ_BINDING_TAG_NOT_FINITE, 0, 0},
        FrameValues{"negative_time", -1, 0, 0, 0, VEDUZ_BINDING_TAG_NOT_FINITE, 0, 0},
        FrameValues{"infinite_time_given_tag", kInf, 0, kTag, 0, 0, 1, 77}),
    CaseName<FrameValues>);

TEST(BindingTest, TheProcessTimeIsMeasuredOnlyWhenAsked)
{
    Frame frame(640, 480);
    // A mark no measurement could leave: it must survive the untimed call. The timed call may give
    // 0, as a clock need not advance between two readings.
    frame->processNanos = -1;
    ASSERT_EQ(veduz_binding_track(frame.get(), kTlbr, 0), 0);
    EXPECT_EQ(frame->processNanos, -1);
    frame->timed = 1;
    ASSERT_EQ(veduz_binding_track(frame.get(), kTlbr, 0), 0);
    EXPECT_GE(frame->processNanos, 0);
}

// Lets a caller that declares the struct's layout for itself compare sizes before passing one in.
TEST(BindingTest, TheFrameHasTheSizeItReports)
{
    EXPECT_EQ(veduz_binding_frame_size(), sizeof(VeduzBindingFrame));
}

}  // namespace
