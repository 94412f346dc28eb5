/*
 * Plays the camera host: creates a library instance, feeds it the frames one by one and sorts the
 * boxes it returns into result rows by class. RunReplay converts, counts, processes and reads back
 * each frame in that order, because the library writes its answer over the list it was given. One
 * image and one list serve the whole run, and the findings go into ReplayRun, including the errors
 * the library logs. The first frame that fails ends the run.
 */
#include "replay/ReplayRunner.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "common/StopSignals.h"

namespace veduz_tools {
namespace {

bool IsTrackedLabel(int label)
{
    return label == MOT_LABEL_HUMAN || label == MOT_LABEL_CAT || label == MOT_LABEL_DOG;
}

int ClassSlot(int label)
{
    // A tracked label is its own index, 1 to 3 by the usage text, and must stay below kClassSlots;
    // all other labels share slot 0.
    return IsTrackedLabel(label) ? label : 0;
}

// One detection as the upstream detector hands it over: box, score, label,
// the box centre as mass centre and, for people, a head centre near the top.
MotObjectInfo ToObjectInfo(const ReplayDetection& d)
{
    MotObjectInfo info;
    std::memset(&info, 0, sizeof(info));
    info.left = d.left;
    info.top = d.top;
    info.right = d.right;
    info.bottom = d.bottom;
    info.conf = d.conf;
    info.label = d.label;
    // Marks the box as not tracked. If the library hands the list back unchanged, CollectFrame
    // sees an id below 1 and writes no result row.
    info.id = -1;
    info.mass.x = d.left + (d.right - d.left) / 2;
    info.mass.y = d.top + (d.bottom - d.top) / 2;
    info.mass.score = d.conf;
    if (d.label == MOT_LABEL_HUMAN) {
        info.headCenter.x = info.mass.x;
        // An eighth of the way down the box: top 40 and bottom 200 give a head at 60, with the
        // mass centre at 120.
        info.headCenter.y = d.top + (d.bottom - d.top) / 8;
        info.headCenter.score = d.conf;
    }
    return info;
}

// Grey NV21 frame (or the painted synthetic scene) behind the descriptor.
class DummyImage {
public:
    // NV21 takes width * height bytes of brightness and half as many of colour, so 1920x1080 needs
    // 3110400. The cast comes first to keep the product out of int. A fill of 128 is mid grey
    // without colour.
    explicit DummyImage(const SeqInfo& info)
        : pixels(static_cast<std::size_t>(info.width) * info.height * 3 / 2 + 1, 128)
    {
        std::memset(&descriptor, 0, sizeof(descriptor));
        descriptor.pixelData = pixels.data();
        descriptor.width = info.width;
        descriptor.height = info.height;
    }
    MotImage* Descriptor() { return &descriptor; }
    uint8_t* Pixels() { return pixels.data(); }

private:
    std::vector<uint8_t> pixels;
    MotImage descriptor;
};

Status Fail(const std::string& what)
{
    return Status::Error(what);
}

// As the library decides whether it tracks a box.
bool IsValidBox(const ReplayDetection& d)
{
    // Boxes that start left of or above the image count as invalid; those that run past the right
    // or bottom edge do not, since the image size plays no part.
    return d.left < d.right && d.top < d.bottom && d.left >= 0 && d.top >= 0;
}

// What the library will do with a frame's list before it tracks anything.
void CountFedFrame(const std::vector<ReplayDetection>& dets, ReplayRun* run)
{
    long valid[kClassSlots] = {};
    for (const ReplayDetection& d : dets) {
        const int slot = ClassSlot(d.label);
        ++run->detections[slot];
        if (!IsValidBox(d)) {
            ++run->invalid[slot];
        } else {
            ++valid[slot];
        }
    }
    // Slot 0 holds untracked labels, to which the limit does not apply. Only valid boxes count:
    // three above the limit add 3 to the class and 1 to its frames.
    for (int slot = 1; slot < kClassSlots; ++slot) {
        if (valid[slot] <= MOT_TRACKED_PER_CLASS) continue;
        run->overClassLimit[slot] += valid[slot] - MOT_TRACKED_PER_CLASS;
        ++run->framesOverClassLimit[slot];
    }
}

constexpr int kLogPriorityError = 6;

// Counts the library's error messages; called under the log's lock, so it
// must not log.
void CountLibraryError(int prio, const char* tag, const char* text, void* user)
{
    if (prio < kLogPriorityError) return;
    auto* run = static_cast<ReplayRun*>(user);
    if (run->libraryErrors++ > 0) return;
    std::string message = std::string(tag ? tag : "") + ": " + (text ? text : "");
    while (!message.empty() && message.back() == '\n') message.pop_back();
    run->firstLibraryError = message;
}

// Installs the error counter for the length of a run.
class ErrorCounter {
public:
    ErrorCounter(const VeDuzLibrary& lib, ReplayRun* run) : library(lib)
    {
        if (library.setLogSink != nullptr) library.setLogSink(CountLibraryError, run);
    }
    ~ErrorCounter()
    {
        if (library.setLogSink != nullptr) library.setLogSink(nullptr, nullptr);
    }
    ErrorCounter(const ErrorCounter&) = delete;
    ErrorCounter& operator=(const ErrorCounter&) = delete;

private:
    const VeDuzLibrary& library;
};

// Reads the rewritten list back into the run.
Status CollectFrame(const MotObjectList& list, int frame, int fed, ReplayRun* run)
{
    const int count = list.count;
    // Checked before the loop, as a count above the capacity would read past objs. The library may
    // drop boxes but not add any, so more than were fed is an error too.
    if (count < 0 || count > MOT_OBJECT_LIST_CAPACITY || count > fed) {
        return Fail("frame " + std::to_string(frame) + ": MotAlgoProcess returned count " +
                    std::to_string(count) + " for " + std::to_string(fed) + " detections");
    }
    for (int k = 0; k < count; ++k) {
        const MotObjectInfo o = list.objs[k];
        const int slot = ClassSlot(o.label);
        // Track ids count from 1; a tracked class without one was not tracked
        // (the list comes back as it went in when no box of a frame was valid).
        if (slot != 0 && o.id < 1) {
            ++run->returnedWithoutId[slot];
            continue;
        }
        ++run->returned[slot];
        if (slot == 0) continue;
        run->results[slot].push_back(
            ResultRow{frame, o.id, o.left, o.top, o.right - o.left, o.bottom - o.top, o.conf});
    }
    return Status::Ok();
}

}  // namespace

uint64_t ReplayFrameTag(int frame, double frameRate)
{
    // Microseconds, worked out from the frame number so that rounding does not add up: at 25
    // frames a second frame 3 is 120000, at 30 frame 2 is 66666, cut from 66666.67.
    const double frameMicros = 1e6 / (frameRate > 0 ? frameRate : 25.0);
    return static_cast<uint64_t>(frame * frameMicros);
}

Status RunReplay(const VeDuzLibrary& library, const ReplayInput& input, const ProgressFn& progress,
                 ReplayRun* run)
{
    *run = ReplayRun();
    run->version = library.getVersion();
    // Set up before init so that errors logged there count, and removed on return, after deinit,
    // so the library keeps no pointer to run.
    ErrorCounter errors(library, run);
    void* algo = nullptr;
    MotInitParam initParam;
    std::memset(&initParam, 0, sizeof(initParam));
    const MotResultCode initCode = library.init(&algo, &initParam, sizeof(MotInitParam));
    if (initCode == RC_OK && algo == nullptr) {
        return Fail(
            "MotAlgoInit returned RC_OK without an instance: the library is bypassed "
            "(property vendor.camera.vrl.MotAlgo.bypass is on), nothing was tracked");
    }
    if (initCode != RC_OK || algo == nullptr) {
        return Fail("MotAlgoInit returned " + ResultCodeText(initCode));
    }

    DummyImage image(input.info);
    auto list = std::make_unique<MotObjectList>();
    const int total = static_cast<int>(input.frames.size());
    Status status = Status::Ok();
    for (int f = 0; f < total && status.ok(); ++f) {
        const int frame = f + 1;
        const std::vector<ReplayDetection>& dets = input.frames[static_cast<std::size_t>(f)];
        std::memset(list.get(), 0, sizeof(MotObjectList));
        list->count = static_cast<int32_t>(dets.size());
        // objs has a fixed size, so a frame must not hold more than MOT_OBJECT_LIST_CAPACITY
        // detections; loading drops the surplus.
        for (std::size_t k = 0; k < dets.size(); ++k) list->objs[k] = ToObjectInfo(dets[k]);
        CountFedFrame(dets, run);
        if (input.scene) PaintSceneFrame(*input.scene, frame, image.Pixels());

        MotProcessParam param;
        std::memset(&param, 0, sizeof(param));
        param.frameNumber = static_cast<uint64_t>(frame);
        param.frameTag = ReplayFrameTag(frame, input.info.frameRate);
        param.ibuf = image.Descriptor();
        param.objects = list.get();

        const auto start = std::chrono::steady_clock::now();
        const MotResultCode code = library.process(algo, &param, sizeof(MotProcessParam));
        const auto stop = std::chrono::steady_clock::now();
        run->processMicros.push_back(
            std::chrono::duration<double, std::micro>(stop - start).count());
        if (code != RC_OK) {
            status = Fail("frame " + std::to_string(frame) + ": MotAlgoProcess returned " +
                          ResultCodeText(code));
            break;
        }
        // A signal is noticed once the call has returned, and that frame's results are not
        // collected.
        if (StopSignal() != 0) {
            status = Fail(std::string("interrupted by ") + StopSignalName(StopSignal()));
            break;
        }
        status = CollectFrame(*list, frame, static_cast<int>(dets.size()), run);
        if (progress) progress(frame, total);
    }
    // Both breaks and a failed CollectFrame lead here, so the instance is released on every way
    // out of the loop.
    library.deinit(&algo);
    return status;
}

}  // namespace veduz_tools
