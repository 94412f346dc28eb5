/*
 * Feeds a loaded sequence frame by frame through the tracking library and gathers its answers. For
 * each frame RunReplay fills an object list with detections, passes it to the library together
 * with an image descriptor, and reads back the same list, which the library rewrites in place.
 * CollectFrame checks that list and sorts its rows into results by class. One library instance
 * serves the whole run, so frames must go in order, and the first failure ends the loop.
 */
#include "ReplayRunner.h"

#include <chrono>
#include <cstring>
#include <memory>

namespace veduz_tools {
namespace {

bool IsTrackedLabel(int label)
{
    return label == MOT_LABEL_HUMAN || label == MOT_LABEL_CAT || label == MOT_LABEL_DOG;
}

// A tracked label serves as its own index into the per-class arrays; other labels share slot 0,
// which is counted but gets no result rows.
int ClassSlot(int label)
{
    return IsTrackedLabel(label) ? label : 0;
}

// One detection as the upstream detector hands it over: box, score, label,
// the box centre as mass centre and, for people, a head centre near the top.
MotObjectInfo ToObjectInfo(const ReplayDetection& d)
{
    MotObjectInfo info;
    // Zeroing first leaves the head centre at zero for anything but people, and the fields not set
    // below as well.
    std::memset(&info, 0, sizeof(info));
    info.left = d.left;
    info.top = d.top;
    info.right = d.right;
    info.bottom = d.bottom;
    info.conf = d.conf;
    info.label = d.label;
    info.id = -1;
    // Integer halves round down: left 10 and right 21 give 10 + 11 / 2 = 15.
    info.mass.x = d.left + (d.right - d.left) / 2;
    info.mass.y = d.top + (d.bottom - d.top) / 2;
    info.mass.score = d.conf;
    if (d.label == MOT_LABEL_HUMAN) {
        info.headCenter.x = info.mass.x;
        info.headCenter.y = d.top + (d.bottom - d.top) / 8;
        info.headCenter.score = d.conf;
    }
    return info;
}

// Grey NV21 frame (or the painted synthetic scene) behind the descriptor.
class DummyImage {
public:
    explicit DummyImage(const SeqInfo& info)
        : pixels(static_cast<std::size_t>(info.width) * info.height * 3 / 2 + 1, 128)
    {
        std::memset(&descriptor, 0, sizeof(descriptor));
        // The descriptor borrows the vector's memory, so it is valid only while this object lives
        // and the vector is not resized.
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

// Reads the rewritten list back into the run.
Status CollectFrame(const MotObjectList& list, int frame, int fed, ReplayRun* run)
{
    const int count = list.count;
    // The count comes from the library and is checked before it indexes the array. It may return
    // fewer objects than it was fed, but not more.
    if (count < 0 || count > MOT_OBJECT_LIST_CAPACITY || count > fed) {
        return Fail("frame " + std::to_string(frame) + ": MotAlgoProcess returned count " +
                    std::to_string(count) + " for " + std::to_string(fed) + " detections");
    }
    for (int k = 0; k < count; ++k) {
        const MotObjectInfo o = list.objs[k];
        const int slot = ClassSlot(o.label);
        ++run->returned[slot];
        if (slot == 0) continue;
        run->results[slot].push_back(
            ResultRow{frame, o.id, o.left, o.top, o.right - o.left, o.bottom - o.top, o.conf});
    }
    return Status::Ok();
}

}  // namespace

Status RunReplay(const VeDuzLibrary& library, const ReplayInput& input, const ProgressFn& progress,
                 ReplayRun* run)
{
    *run = ReplayRun();
    run->version = library.getVersion();
    void* algo = nullptr;
    MotInitParam initParam;
    std::memset(&initParam, 0, sizeof(initParam));
    const MotResultCode initCode = library.init(&algo, &initParam, sizeof(MotInitParam));
    // A success code with a null handle also counts as failure.
    if (initCode != RC_OK || algo == nullptr) {
        return Fail("MotAlgoInit returned " + ResultCodeText(initCode));
    }

    DummyImage image(input.info);
    auto list = std::make_unique<MotObjectList>();
    const int total = static_cast<int>(input.frames.size());
    // At 25 frames per second a frame lasts 40000 microseconds, so frame 3 is tagged 120000.
    const double frameMicros = 1e6 / (input.info.frameRate > 0 ? input.info.frameRate : 25.0);
    Status status = Status::Ok();
    for (int f = 0; f < total && status.ok(); ++f) {
        const int frame = f + 1;
        const std::vector<ReplayDetection>& dets = input.frames[static_cast<std::size_t>(f)];
        // The previous call rewrote this list, so it is cleared and rebuilt for each frame.
        std::memset(list.get(), 0, sizeof(MotObjectList));
        list->count = static_cast<int32_t>(dets.size());
        for (std::size_t k = 0; k < dets.size(); ++k) {
            // The array has a fixed capacity; for detections read from files, KeepCapacity has
            // already trimmed each frame to fit.
            list->objs[k] = ToObjectInfo(dets[k]);
            ++run->detections[ClassSlot(dets[k].label)];
        }
        if (input.scene) PaintSceneFrame(*input.scene, frame, image.Pixels());

        MotProcessParam param;
        std::memset(&param, 0, sizeof(param));
        param.frameNumber = static_cast<uint64_t>(frame);
        // The frame's time in microseconds, one frame interval per frame.
        param.frameTag = static_cast<uint64_t>(frame * frameMicros);
        param.ibuf = image.Descriptor();
        param.objects = list.get();

        // The clock brackets only the library call, leaving list building and scene painting out
        // of the timings. A failed call is timed too.
        const auto start = std::chrono::steady_clock::now();
        const MotResultCode code = library.process(algo, &param, sizeof(MotProcessParam));
        const auto stop = std::chrono::steady_clock::now();
        run->processMicros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
        if (code != RC_OK) {
            status = Fail("frame " + std::to_string(frame) + ": MotAlgoProcess returned " + ResultCodeText(code));
            break;
        }
        status = CollectFrame(*list, frame, static_cast<int>(dets.size()), run);
        if (progress) progress(frame, total);
    }
    // Reached after a failed frame as well, since the loop ends by break or by status rather than
    // returning.
    library.deinit(&algo);
    return status;
}

}  // namespace veduz_tools
