// One frame: the host's detections sorted by class, tracked per class, and
// the host's list rewritten with other objects first, then tracked objects.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "algo/MotAlgo.h"
#include "diag/DebugProperties.h"
#include "diag/Logger.h"
#include "diag/SecureMemory.h"

namespace {

constexpr const char* kTag = "CMotAlgo";
constexpr const char* kFunc = "MotProcess";
constexpr std::size_t kRecordBytes = sizeof(MotObjectInfo);

// A tracked class, in tracker order, with what differs in its log lines.
struct TrackedClass {
    int label;
    bool isHuman;
    const char* name;
    int fullLine;              // "<name> count >= 15"
    const char* copyFailText;  // an accepted detection could not be copied
    int copyFailLine;
    int inputLine;       // the accepted detection (humans: two lines, 116 and 117)
    int updateLine;      // "<name>" before the tracker's update
    const char* kfText;  // "kf <kfText>: [id: ...": the record made from a track
    int kfLine;
    const char* writeFailText;  // a record could not be written to the host's list
    int writeFailLine;
    int resultLine;  // the record written (humans: level I, then D line 295)
};

constexpr TrackedClass kClasses[MotAlgo::kTrackerCount] = {
    {MOT_LABEL_HUMAN, true, "human", 107, "&eachMotObjectInfo[humanCount]", 112, 116, 177, "Update",
     223, "memcpy processParams->objects->objs[i] fail!!", 284, 290},
    {MOT_LABEL_CAT, false, "cat", 123, "&eachMotCatObjectInfo[catCount]", 128, 132, 186,
     "cat update", 242, "memcpy processParams->objects->objs[i]  cat fail!!", 303, 309},
    {MOT_LABEL_DOG, false, "dog", 138, "&eachMotCatObjectInfo[catCount]", 143, 147, 195,
     "dog update", 259, "memcpy processParams->objects->objs[i] dog fail!!", 317, 323},
};

// The tracker of a label, or -1 for an other object.
int TrackerOfLabel(int32_t label)
{
    for (int k = 0; k < MotAlgo::kTrackerCount; ++k) {
        if (kClasses[k].label == label) return k;
    }
    return -1;
}

// A copy of the host's record and whole object list, taken before anything
// in the list changes; only made when dumps are on.
struct InputSnapshot {
    std::unique_ptr<MotProcessParam> param;
    std::unique_ptr<MotObjectList> objects;
};

bool IsValidBox(const MotObjectInfo& o)
{
    return o.left < o.right && o.left >= 0 && o.top >= 0 && o.top < o.bottom;
}

// Frame numbers are 64-bit; the log texts print them with %d.
int FrameNo(const MotProcessParam* param)
{
    return static_cast<int>(param->frameNumber);
}

MotResultCode TakeSnapshot(const MotProcessParam* param, InputSnapshot& snapshot)
{
    snapshot.param.reset(new (std::nothrow) MotProcessParam());
    snapshot.objects.reset(new (std::nothrow) MotObjectList());
    if (!snapshot.param || !snapshot.objects) {
        VRL_LOGE("input or objects is nullptr, malloc size: %lld", 70,
                 static_cast<long long>(sizeof(MotProcessParam)));
        return RC_Error;
    }
    int ret =
        memcpy_s(snapshot.param.get(), sizeof(MotProcessParam), param, sizeof(MotProcessParam));
    if (ret != VRL::kMemOk) {
        VRL_LOGE("memcpy_s input failed eRet[%d]", 76, ret);
        return RC_Error;
    }
    snapshot.param->objects = snapshot.objects.get();
    ret = memcpy_s(snapshot.objects.get(), sizeof(MotObjectList), param->objects,
                   sizeof(MotObjectList));
    if (ret != VRL::kMemOk) {
        VRL_LOGE("memcpy_s objects failed eRet[%d]", 82, ret);
        return RC_Error;
    }
    return RC_OK;
}

// The debug line of an entry of the host's list, shared by the input scan
// ("input") and the pass-through ("output").
void LogEntry(int line, const char* name, const char* stage, const MotProcessParam* param,
              int index, const MotObjectInfo& o)
{
    VRL_LOGD(
        "process %s %s:[frameNumber: %d], [index: %d], [label: %d], [conf: %f],[index: "
        "%d,%d,%d,%d]",
        line, name, stage, FrameNo(param), index, o.label, static_cast<double>(o.conf), o.left,
        o.top, o.right, o.bottom);
}

void LogAcceptedHuman(const MotProcessParam* param, int index, const MotObjectInfo& o)
{
    if (!VRL::DebugLogOn()) return;
    VRL_LOGD(
        "process human input:[frameNumber: %d], [index: %d], [id: %d], [conf: "
        "%f],[index: %d,%d,%d,%d]\n",
        116, FrameNo(param), index, o.id, static_cast<double>(o.conf), o.left, o.top, o.right,
        o.bottom);
    VRL_LOGD(
        "process human input:[frameNumber: %d], [index: %d], [id: %d], [mass: %d, %d, %f], "
        "[headcenter: %d, %d, %f]",
        117, FrameNo(param), index, o.id, o.mass.x, o.mass.y, static_cast<double>(o.mass.score),
        o.headCenter.x, o.headCenter.y, static_cast<double>(o.headCenter.score));
}

// Fills one output record from a returned track: the matched detection's
// box, score and data with the track's identifier. Every byte of the packed
// record is written (head centre and keypoints zero for cats and dogs), so
// the storage needs no clearing first.
MotResultCode FillOutput(const ZQCF::STrack& track, bool isHuman, MotObjectInfo& out)
{
    const ZQCF::ObjectInfo& info = track.objectInfo;
    if (isHuman) {
        out.headCenter = info.headCenter;
        if (memcpy_s(out.kypts, sizeof(out.kypts), info.kypts, sizeof(info.kypts)) != VRL::kMemOk) {
            VRL_LOGE("humanKypts fail !!!", 210);
            return RC_Error;
        }
    } else {
        out.headCenter = MotPoint{};
        std::memset(out.kypts, 0, sizeof(out.kypts));
    }
    out.extra = info.extra;
    out.mass = info.mass;
    out.label = info.label;
    out.id = track.trackId;
    out.conf = track.conf;
    out.left = track.outDet[0];
    out.top = track.outDet[1];
    out.right = track.outDet[2];
    out.bottom = track.outDet[3];
    return RC_OK;
}

void LogOutputRecord(const TrackedClass& cls, const MotObjectInfo& out)
{
    if (!VRL::DebugLogOn()) return;
    VRL_LOGD("kf %s: [id: %d], [score: %f], [cord: %d, %d, %d, %d]\n", cls.kfLine, cls.kfText,
             out.id, static_cast<double>(out.conf), out.left, out.top, out.right, out.bottom);
    if (!cls.isHuman) return;
    VRL_LOGD("kf Update: [headcenter: %d, %d, %f]", 225, out.headCenter.x, out.headCenter.y,
             static_cast<double>(out.headCenter.score));
}

// debug: the debug switch, as the caller found it for the whole pass.
void LogWrittenRecord(const TrackedClass& cls, const MotProcessParam* param, int index,
                      const MotObjectInfo& out, bool debug)
{
    if (cls.isHuman) {
        VRL_LOGI(
            "process %s result:[frameNumber: %d],[index: %d], [id: %d], [conf: "
            "%f],[index: %d,%d,%d,%d]\n",
            cls.resultLine, cls.name, FrameNo(param), index, out.id, static_cast<double>(out.conf),
            out.left, out.top, out.right, out.bottom);
        if (!debug) return;
        VRL_LOGD(
            "process human result:[frameNumber: %d], [index: %d], [id: %d], [mass: %d, %d, "
            "%f], [headcenter: %d, %d, %f]",
            295, FrameNo(param), index, out.id, out.mass.x, out.mass.y,
            static_cast<double>(out.mass.score), out.headCenter.x, out.headCenter.y,
            static_cast<double>(out.headCenter.score));
        return;
    }
    if (!debug) return;
    VRL_LOGD(
        "process %s result:[frameNumber: %d],[index: %d], [id: %d], [conf: %f],[index: "
        "%d,%d,%d,%d]\n",
        cls.resultLine, cls.name, FrameNo(param), index, out.id, static_cast<double>(out.conf),
        out.left, out.top, out.right, out.bottom);
}

// Moves the other objects, at the given ascending indices, to the front.
int PassThroughOthers(const MotProcessParam* param, const int* others, int count)
{
    MotObjectInfo* objs = param->objects->objs;
    int other = 0;
    for (int r = 0; r < count; ++r) {
        const int j = others[r];
        if (memcpy_s(&objs[other], kRecordBytes, &objs[j], kRecordBytes) != VRL::kMemOk) {
            VRL_LOGE("memcpy processParams->objects->objs[i] fail!!", 272);
        }
        LogEntry(274, "other", "output", param, j, objs[other]);
        ++other;
    }
    VRL_LOGD("otherCount: %d", 278, other);
    return other;
}

void ReportNothingTracked(const MotProcessParam* param, int n)
{
    VRL_LOGW("process input:[frameNumber: %d], no human cout: %d", 161, FrameNo(param),
             param->objects->count);
    if (!VRL::DebugLogOn()) return;
    for (int j = 0; j < n; ++j) {
        const MotObjectInfo& o = param->objects->objs[j];
        VRL_LOGD("cur [cls: %d]", 163, o.label);
        VRL_LOGD("box other [conf: %f], [index: %d, %d, %d, %d]", 164, static_cast<double>(o.conf),
                 o.left, o.top, o.right, o.bottom);
    }
}

}  // namespace

MotResultCode MotAlgo::MotProcess(MotProcessParam* param)
{
    CBaseAlgo::Process();
    VRL_LOGD("enter", 50);
    if (param == nullptr) {
        VRL_LOGD("processParams %p is nullptr", 58, static_cast<void*>(param));
        return RC_Error;
    }
    if (param->objects == nullptr) {
        VRL_LOGE("processParams->objects is nullptr", 62);
        return RC_Error;
    }
    if (!trackers) return RC_Error;

    InputSnapshot snapshot;
    if (GetDebugSwitches().dumpfileEnable && TakeSnapshot(param, snapshot) != RC_OK) {
        return RC_Error;
    }

    // Invalid boxes are skipped for tracking only: the later scans cover the
    // same first n entries, so that no other object is lost.
    // Copied first: the packed field cannot be bound to clamp's reference.
    const int32_t count = param->objects->count;
    const int n = std::clamp<int32_t>(count, 0, MOT_OBJECT_LIST_CAPACITY);
    if (ScanInput(param, n) != RC_OK) return RC_Error;
    if (NothingToTrack()) {
        ReportNothingTracked(param, n);
        return RC_OK;
    }
    UpdateTrackers();
    if (BuildOutputs() != RC_OK) return RC_Error;
    if (WriteOutputs(param) != RC_OK) return RC_Error;

    if (GetDebugSwitches().dumpfileEnable) {
        VRL_LOGD("Dump starting ...", 333);
        if (MotDump(snapshot.param.get(), param) != RC_OK) {
            VRL_LOGE("MotDump failed!!!!!!!!!!!!!", 336);
        }
    }
    PostProcess();
    return RC_OK;
}

MotAlgo::FrameWorkspace::FrameWorkspace()
{
    for (ZQCF::AssociationRecord& r : records) ZQCF::InitAssociationRecord(r);
}

MotResultCode MotAlgo::ScanInput(const MotProcessParam* param, int n)
{
    const bool debug = VRL::DebugLogOn();
    for (std::size_t& count : work.detectionCount) count = 0;
    work.otherCount = 0;
    for (int i = 0; i < n; ++i) {
        const MotObjectInfo& o = param->objects->objs[i];
        const int k = TrackerOfLabel(o.label);
        // Other objects are passed through whatever their box.
        if (k < 0) work.others[work.otherCount++] = i;
        if (!IsValidBox(o)) continue;
        if (k < 0) {
            if (debug) LogEntry(151, "other", "input", param, i, o);
            continue;
        }
        const TrackedClass& cls = kClasses[k];
        std::size_t& count = work.detectionCount[k];
        if (count >= MOT_TRACKED_PER_CLASS) {
            VRL_LOGE("%s count >= 15", cls.fullLine, cls.name);
            continue;
        }
        if (memcpy_s(&work.detections[k][count], kRecordBytes, &o, kRecordBytes) != VRL::kMemOk) {
            VRL_LOGE("%s failed!!!!!!!!!!!!!", cls.copyFailLine, cls.copyFailText);
            return RC_Error;
        }
        ++count;
        if (!debug) continue;
        if (cls.isHuman) {
            LogAcceptedHuman(param, i, o);
        } else {
            LogEntry(cls.inputLine, cls.name, "input", param, i, o);
        }
    }
    return RC_OK;
}

bool MotAlgo::NothingToTrack() const
{
    for (std::size_t count : work.detectionCount) {
        if (count != 0) return false;
    }
    return true;
}

void MotAlgo::UpdateTrackers()
{
    for (int k = 0; k < kTrackerCount; ++k) {
        work.tracks[k].clear();
        if (work.detectionCount[k] == 0) continue;
        const TrackedClass& cls = kClasses[k];
        ZQCF::ResetAssociationRecord(work.records[k]);
        VRL_LOGD("%s", cls.updateLine, cls.name);
        trackers[k].Update(work.detections[k], work.detectionCount[k], &work.records[k],
                           cls.isHuman, cls.label, work.tracks[k]);
    }
}

MotResultCode MotAlgo::BuildOutputs()
{
    const bool debug = VRL::DebugLogOn();
    for (int k = 0; k < kTrackerCount; ++k) {
        const TrackedClass& cls = kClasses[k];
        const std::vector<const ZQCF::STrack*>& tracks = work.tracks[k];
        const std::size_t m =
            std::min<std::size_t>({tracks.size(), MOT_TRACKED_PER_CLASS, work.detectionCount[k]});
        MotObjectInfo* outputs = work.outputs[k];
        work.outputCount[k] = 0;
        for (std::size_t r = 0; r < m; ++r) {
            if (FillOutput(*tracks[r], cls.isHuman, outputs[r]) != RC_OK) return RC_Error;
            work.outputCount[k] = r + 1;
            if (debug) LogOutputRecord(cls, outputs[r]);
        }
    }
    VRL_LOGD("humanoutCount: %d, catOutCount: %d, dogOutCount: %d", 262,
             static_cast<int>(work.outputCount[kHumanTracker]),
             static_cast<int>(work.outputCount[kCatTracker]),
             static_cast<int>(work.outputCount[kDogTracker]));
    return RC_OK;
}

MotResultCode MotAlgo::WriteOutputs(MotProcessParam* param)
{
    const bool debug = VRL::DebugLogOn();
    const int other = PassThroughOthers(param, work.others, work.otherCount);
    MotObjectInfo* objs = param->objects->objs;
    int index = other;
    for (int k = 0; k < kTrackerCount; ++k) {
        const TrackedClass& cls = kClasses[k];
        for (std::size_t r = 0; r < work.outputCount[k]; ++r) {
            const MotObjectInfo& out = work.outputs[k][r];
            if (memcpy_s(&objs[index], kRecordBytes, &out, kRecordBytes) != VRL::kMemOk) {
                VRL_LOGE("%s", cls.writeFailLine, cls.writeFailText);
                return RC_Error;
            }
            LogWrittenRecord(cls, param, index, out, debug);
            ++index;
        }
    }
    param->objects->count = index;
    VRL_LOGD(
        "process result:[frameNumber: %d][humanCount: %d][catCount: %d][dogCount: "
        "%d][other: %d][all: %d]",
        329, FrameNo(param), static_cast<int>(work.outputCount[kHumanTracker]),
        static_cast<int>(work.outputCount[kCatTracker]),
        static_cast<int>(work.outputCount[kDogTracker]), other, index);
    return RC_OK;
}
