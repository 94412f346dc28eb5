// Frames of any doubles through the Python package's helper: any form, frame
// size, image limits and class map, and a stand-in MotAlgoProcess that
// answers with any code, count and extra byte. Each call must return a count
// or one of its statuses, a written record must be the replay tool's, and a
// result must name an input row; the sanitizers watch the rest.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ReplayRecord.h"
#include "VeDuzBinding.h"

namespace {

// Bounds the work one input can ask for; the frame loop also ends as soon as the input bytes run
// out.
constexpr int kMaxFrames = 16;
// Marks an answer that keeps the count already in the list. It lies inside the int32 range, so an
// arbitrary count drawn as -1000 has the same effect.
constexpr int32_t kLeaveCount = -1000;

// What StandIn does on its next call. The frame loop sets all three fields before each call of the
// helper; an extra of -1 leaves the list's byte alone.
struct Answer {
    MotResultCode code = RC_OK;
    int32_t count = kLeaveCount;
    int extra = -1;
} g_answer;

// Ignores its handle and reads g_answer instead. It changes the list in place, over the records
// the helper wrote there, and touches only the count and the first entry's extra byte.
MotResultCode StandIn(void*, MotProcessParam* param, uint64_t)
{
    if (g_answer.count != kLeaveCount) param->objects->count = g_answer.count;
    if (g_answer.extra >= 0) param->objects->objs[0].extra = static_cast<uint8_t>(g_answer.extra);
    return g_answer.code;
}

void Require(bool condition)
{
    if (!condition) std::abort();
}

// Any bit pattern (NaNs, infinities, subnormals, the largest doubles), or a
// number of half pixels around an image.
double AnyDouble(FuzzedDataProvider& in)
{
    // Gives -100.0 to 10000.0 in steps of 0.5, so 3 becomes 1.5. Such values land on rounding ties
    // and just outside the image limits.
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange<int32_t>(-200, 20000) / 2.0;
    // The bits are copied, not converted: a conversion would give only whole numbers and never a
    // NaN or a fraction.
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

float AnyFloat(FuzzedDataProvider& in)
{
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

int32_t AnyLimit(FuzzedDataProvider& in)
{
    // The other half of the draws may be zero or negative; CheckWritten expects no upper bound for
    // a negative limit.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(1, 8192)
                            : in.ConsumeIntegral<int32_t>();
}

bool IsStatus(int32_t status)
{
    // A range test, so it relies on the statuses being numbered without gaps between these two.
    return status >= VEDUZ_BINDING_TAG_NOT_FINITE && status <= VEDUZ_BINDING_INVALID_CALL;
}

// The records of a written frame of n rows; those of the plain forms
// without a class map are the replay tool's exactly.
void CheckWritten(const VeduzBindingFrame& frame, int32_t form, int32_t n)
{
    const bool plain = frame.classLabels == nullptr;
    for (int32_t k = 0; k < n; ++k) {
        const MotObjectInfo& info = frame.objects->objs[k];
        // The extra byte carries the row number, which ties a record to its input row, and the id
        // is -1 before any tracking.
        Require(info.extra == k && info.id == -1);
        // Width and height are judged separately, so a frame may be bounded on one axis only.
        if (frame.width >= 0) Require(info.left >= 0 && info.right <= frame.width);
        if (frame.height >= 0) Require(info.top >= 0 && info.bottom <= frame.height);
        if (plain && form == VEDUZ_BINDING_TLBR) {
            Require(veduz_test::IsReplayRecord(info, frame.boxes[k], frame.scores[k],
                                               static_cast<int32_t>(frame.classes[k]), frame.width,
                                               frame.height, k));
        } else if (plain && form == VEDUZ_BINDING_DETS) {
            // One row holds the box in columns 0 to 3, the score in 4 and the class in 5. The
            // score is a double here and is narrowed to float before the comparison.
            const double* det = frame.dets[k];
            Require(veduz_test::IsReplayRecord(info, det, static_cast<float>(det[4]),
                                               static_cast<int32_t>(det[5]), frame.width,
                                               frame.height, k));
        }
    }
}

// Fills both layouts of each row without looking at the form, so whichever layout the form selects
// has fresh values. Rows from this count upwards keep what earlier frames left.
void FillRows(FuzzedDataProvider& in, VeduzBindingFrame* frame, int32_t rows)
{
    for (int32_t k = 0; k < rows; ++k) {
        for (double& value : frame->boxes[k]) value = AnyDouble(in);
        for (double& value : frame->dets[k]) value = AnyDouble(in);
        frame->scores[k] = AnyFloat(in);
        // Labels come from integers, but the helper must take any double.
        frame->classes[k] = in.ConsumeBool()
                                ? static_cast<double>(in.ConsumeIntegral<int64_t>() >> 30)
                                : AnyDouble(in);
        // Arbitrary doubles are rarely whole numbers, so half the rows get a small class, some of
        // them negative, to get past the class checks more often.
        if (in.ConsumeBool()) frame->dets[k][5] = in.ConsumeIntegralInRange<int32_t>(-3, 20);
        // Runs from 0 to 100/99, about 1.01, so it slightly overshoots 1. Most of these quotients
        // have no exact float, which exercises the narrowing.
        if (in.ConsumeBool()) frame->dets[k][4] = in.ConsumeIntegralInRange<int32_t>(0, 100) / 99.0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    auto list = std::make_unique<MotObjectList>();
    auto frame = std::make_unique<VeduzBindingFrame>();
    std::memset(list.get(), 0, sizeof(MotObjectList));
    std::memset(frame.get(), 0, sizeof(VeduzBindingFrame));
    MotProcessParam param;
    std::memset(&param, 0, sizeof(param));
    // The same list is set as frame->objects below, so StandIn edits the very records that the
    // helper filled in.
    param.objects = list.get();
    frame->process = StandIn;
    frame->param = &param;
    frame->objects = list.get();
    frame->width = AnyLimit(in);
    frame->height = AnyLimit(in);
    frame->frameMicros = AnyDouble(in);
    frame->lastNumber = in.ConsumeIntegral<uint64_t>();
    std::vector<int32_t> table;
    // Without a map classLabels stays null from the memset, which is what CheckWritten tests. The
    // frame keeps a raw pointer into the table, so the table must outlive the loop and not be
    // resized in it.
    if (in.ConsumeBool()) {
        table.resize(in.ConsumeIntegralInRange<std::size_t>(1, 8));
        for (int32_t& label : table) label = in.ConsumeIntegralInRange<int32_t>(0, 4);
        frame->classLabels = table.data();
        frame->classLabelCount = static_cast<int32_t>(table.size());
    }

    for (int f = 0; f < kMaxFrames && in.remaining_bytes() > 0; ++f) {
        const int32_t form = in.ConsumeIntegralInRange<int32_t>(-1, 0x3F);
        // Reaches one step past each end of the valid range. The clamp below keeps FillRows inside
        // the arrays: -1 fills no rows, and capacity + 1 fills capacity rows.
        const int32_t n = in.ConsumeIntegralInRange<int32_t>(-1, MOT_OBJECT_LIST_CAPACITY + 1);
        FillRows(in, frame.get(), std::clamp(n, 0, int32_t{MOT_OBJECT_LIST_CAPACITY}));
        frame->givenNumber = in.ConsumeIntegral<uint64_t>();
        frame->givenTag = in.ConsumeIntegral<uint64_t>();
        g_answer.code = in.ConsumeBool() ? RC_OK : in.ConsumeIntegral<int32_t>();
        g_answer.count = in.ConsumeBool() ? kLeaveCount : in.ConsumeIntegral<int32_t>();
        g_answer.extra = in.ConsumeIntegralInRange<int>(-1, 255);

        // Without the two flag bits the form names only the row layout, which is what the write
        // call, CheckWritten and the choice of result array below go by.
        const int32_t plainForm = form & ~(VEDUZ_BINDING_NUMBER_GIVEN | VEDUZ_BINDING_TAG_GIVEN);
        const int32_t written = veduz_binding_write(frame.get(), plainForm, n);
        Require(written == 0 || IsStatus(written));
        if (written != 0) continue;
        CheckWritten(*frame, plainForm, n);
        // Comes after CheckWritten because StandIn may overwrite the count and the first extra
        // byte. This call gets the form with its flags.
        const int32_t count = in.ConsumeBool() ? veduz_binding_process(frame.get(), form, n)
                                               : veduz_binding_track(frame.get(), form, n);
        // Holds whatever count StandIn reported, even a negative or huge one.
        Require(IsStatus(count) || (count >= 0 && count <= n));
        for (int32_t k = 0; k < count; ++k) {
            // The DETS form returns its row number as a double in column 7 of a track; the other
            // forms return it in the result's index.
            const int32_t row = plainForm == VEDUZ_BINDING_DETS
                                    ? static_cast<int32_t>(frame->tracks[k][7])
                                    : frame->results[k].index;
            Require(row >= 0 && row < n);
        }
    }
    return 0;
}
