/*
 * Decodes the input into a run of calls on a single handle, which starts out null and is carried
 * from one call to the next. Each record passed in sits in a Guarded buffer, whose surrounding
 * bytes are checked once the call returns. For a processed frame the object list is copied first,
 * because the call rewrites it in place, and CheckOutput then compares the copy with the result.
 * Any broken promise aborts, and a last deinit ends the run.
 */
#include "ExportedCalls.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MotAlgoInterface.h"
#include "VeDuzPlatformHost.h"

namespace {

constexpr int kMaxCalls = 64;
// Differs from the zeros that fill a new record, so a clearing loop that runs too far shows up.
constexpr unsigned char kGuard = 0x5C;
constexpr std::size_t kGuardBytes = 32;

// A record inside guard bytes, at an offset the input chooses.
class Guarded {
public:
    // For a 56-byte record at offset 3 the buffer has 32 + 3 + 56 + 32 = 123 bytes: the record
    // takes bytes 35 to 90 and the rest are guards. Offsets that are not a multiple of the
    // record's alignment leave it misaligned.
    Guarded(std::size_t size, std::size_t offset)
        : bytes(kGuardBytes + offset + size + kGuardBytes, kGuard),
          start(kGuardBytes + offset),
          length(size)
    {
        std::memset(bytes.data() + start, 0, size);
    }
    unsigned char* data() { return bytes.data() + start; }
    void CheckGuards() const
    {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if ((i < start || i >= start + length) && bytes[i] != kGuard) std::abort();
        }
    }

private:
    std::vector<unsigned char> bytes;
    std::size_t start;
    std::size_t length;
};

bool IsTracked(int32_t label)
{
    return label == MOT_LABEL_HUMAN || label == MOT_LABEL_CAT || label == MOT_LABEL_DOG;
}

// Copies the bytes out, since the list may start at an odd address inside its Guarded buffer.
MotObjectInfo Entry(const MotObjectList* list, int i)
{
    MotObjectInfo o;
    std::memcpy(&o, &list->objs[i], sizeof(o));
    return o;
}

// Writes into a zeroed list, so entries past the drawn number stay zero.
void FillObjects(FuzzedDataProvider& in, MotObjectList* list)
{
    const int entries = in.ConsumeIntegralInRange<int>(0, MOT_OBJECT_LIST_CAPACITY);
    for (int i = 0; i < entries; ++i) {
        MotObjectInfo o{};
        if (in.ConsumeBool()) {
            // A plausible detection: small labels and ordinary boxes.
            o.label = in.ConsumeIntegralInRange<int32_t>(-1, 5);
            o.left = in.ConsumeIntegralInRange<int32_t>(-20, 2000);
            o.top = in.ConsumeIntegralInRange<int32_t>(-20, 2000);
            // The negative part of the range gives empty or inverted boxes: left 10 with -5 gives
            // right 5, which AnyTrackable does not count.
            o.right = o.left + in.ConsumeIntegralInRange<int32_t>(-5, 400);
            o.bottom = o.top + in.ConsumeIntegralInRange<int32_t>(-5, 400);
            o.conf = in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f);
        } else {
            // Every byte arbitrary: NaN and infinite scores, int32 extremes.
            std::vector<uint8_t> raw = in.ConsumeBytes<uint8_t>(sizeof(o));
            // ConsumeBytes returns fewer bytes when the input runs out; the zeros added here keep
            // the copy below within the vector.
            raw.resize(sizeof(o));
            std::memcpy(&o, raw.data(), sizeof(o));
        }
        std::memcpy(&list->objs[i], &o, sizeof(o));
    }
    // Half the time the count has nothing to do with the entries written and may be negative or
    // far beyond the list.
    int32_t count = entries;
    if (in.ConsumeBool()) count = in.ConsumeIntegral<int32_t>();
    std::memcpy(&list->count, &count, sizeof(count));
}

// Other objects first, unchanged and in order, then tracked objects with
// positive ids; never more entries than were read.
void CheckOutput(const MotObjectList& before, const MotObjectList* after, bool tracked)
{
    // Brings a wild count into 0 to 60, as AnyTrackable does: -7 becomes 0 and 1000000 becomes 60.
    const int n = before.count < 0 ? 0 : (before.count > 60 ? 60 : before.count);
    if (!tracked) {
        // With nothing to track the whole list must stay as it was, including a count that is out
        // of range.
        if (std::memcmp(&before, after, sizeof(before)) != 0) std::abort();
        return;
    }
    const int32_t count = after->count;
    if (count < 0 || count > n) std::abort();
    // Counts the untracked entries met so far, which is also the slot where the next one must
    // appear. With labels cat, other, dog, other, the two others must be in slots 0 and 1 and
    // tracked objects may follow from slot 2.
    int other = 0;
    for (int j = 0; j < n; ++j) {
        if (IsTracked(before.objs[j].label)) continue;
        const MotObjectInfo expected = Entry(&before, j);
        const MotObjectInfo got = Entry(after, other);
        // Compares bytes, not values, so a NaN score still equals its own copy.
        if (std::memcmp(&expected, &got, sizeof(got)) != 0) std::abort();
        ++other;
    }
    for (int i = other; i < count; ++i) {
        const MotObjectInfo o = Entry(after, i);
        if (!IsTracked(o.label) || o.id <= 0) std::abort();
    }
}

// Chooses which rule CheckOutput applies. One entry is enough if it has a tracked label, a box
// with positive width and height, and no negative left or top.
bool AnyTrackable(const MotObjectList& list)
{
    const int n = list.count < 0 ? 0 : (list.count > 60 ? 60 : list.count);
    for (int i = 0; i < n; ++i) {
        const MotObjectInfo& o = list.objs[i];
        const bool valid = o.left < o.right && o.left >= 0 && o.top >= 0 && o.top < o.bottom;
        if (valid && IsTracked(o.label)) return true;
    }
    return false;
}

}  // namespace

void RunExportedCalls(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    void* handle = nullptr;
    for (int call = 0; call < kMaxCalls && in.remaining_bytes() > 0; ++call) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: {
                // A second init would overwrite the only pointer to the live handle, so this step
                // does nothing until a deinit has cleared it.
                if (handle != nullptr) break;
                Guarded init(sizeof(MotInitParam), in.ConsumeIntegralInRange<std::size_t>(0, 7));
                const uint64_t sizes[] = {64, 63, 65, 0, 56};
                const uint64_t sizeofParam = sizes[in.ConsumeIntegralInRange<int>(0, 4)];
                // The result code is not looked at; later steps take a non-null handle as the sign
                // that init worked.
                MotAlgoInit(&handle, reinterpret_cast<MotInitParam*>(init.data()), sizeofParam);
                init.CheckGuards();
                break;
            }
            // Two of the six draws process a frame, so frames come up more often than any other
            // call.
            case 1:
            case 2: {
                Guarded param(sizeof(MotProcessParam),
                              in.ConsumeIntegralInRange<std::size_t>(0, 7));
                Guarded image(sizeof(MotImage), in.ConsumeIntegralInRange<std::size_t>(0, 7));
                Guarded objects(sizeof(MotObjectList),
                                in.ConsumeIntegralInRange<std::size_t>(0, 7));
                auto* p = reinterpret_cast<MotProcessParam*>(param.data());
                auto* list = reinterpret_cast<MotObjectList*>(objects.data());
                p->frameNumber = in.ConsumeIntegral<uint64_t>();
                p->ibuf = in.ConsumeIntegralInRange<int>(0, 15) == 0
                              ? nullptr
                              : reinterpret_cast<MotImage*>(image.data());
                p->objects = list;
                FillObjects(in, list);
                MotObjectList before;
                // Must come after FillObjects and before the call, as this copy is all that
                // remains of the input list.
                std::memcpy(&before, list, sizeof(before));
                const uint64_t sizeofParam = in.ConsumeIntegralInRange<int>(0, 20) == 0 ? 55 : 56;
                const bool bypass = handle != nullptr && in.ConsumeIntegralInRange<int>(0, 9) == 0;
                // The property outlives the call, so it is cleared right afterwards; otherwise
                // later frames would be bypassed too.
                if (bypass) veduz_host_property_set("vendor.camera.vrl.MotAlgo.bypass", "1");
                const MotResultCode rc = MotAlgoProcess(handle, p, sizeofParam);
                if (bypass) veduz_host_property_set("vendor.camera.vrl.MotAlgo.bypass", nullptr);
                param.CheckGuards();
                image.CheckGuards();
                objects.CheckGuards();
                // All four conditions are needed for a frame to be processed. An accepted frame
                // must return RC_OK; for any other the code is free, but the list must be
                // unchanged byte for byte.
                const bool accepted =
                    !bypass && handle != nullptr && p->ibuf != nullptr && sizeofParam == 56;
                if (accepted && rc != RC_OK) std::abort();
                if (!accepted && std::memcmp(&before, list, sizeof(before)) != 0) std::abort();
                if (accepted) CheckOutput(before, list, AnyTrackable(before));
                break;
            }
            case 3:
                // The handle may be null here, as it may in the deinit and process steps.
                MotAlgoReset(handle);
                break;
            case 4:
                MotAlgoDeinit(&handle);
                // Must hold for a handle that was already null as well.
                if (handle != nullptr) std::abort();
                break;
            default:
                if (GetVersion() == nullptr) std::abort();
                break;
        }
    }
    // The handle is local, so one still live at the end of the input would otherwise be lost, and
    // the fuzzer runs many inputs in one process.
    MotAlgoDeinit(&handle);
}
