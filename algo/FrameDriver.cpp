// One frame: the host's detections sorted by class, tracked per class, and
// the host's list rewritten with other objects first, then tracked objects.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "algo/FrameDebugLog.h"
#include "algo/MotAlgo.h"
#include "algo/TrackedClass.h"
#include "diag/DebugProperties.h"
#include "diag/Logger.h"
#include "diag/SecureMemory.h"

namespace {

constexpr const char* kTag = "CMotAlgo";
constexpr const char* kFunc = "MotProcess";
constexpr std::size_t kRecordBytes = sizeof(MotObjectInfo);
static_assert(kTrackedClassCount == MotAlgo::kTrackerCount, "one tracker per tracked class");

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

// Moves the other objects, at the given ascending indices, to the front.
// debug: the debug switch, as the caller found it for the whole pass.
int PassThroughOthers(const MotProcessParam* param, const int* others, int count, bool debug)
{
    MotObjectInfo* objs = param->objects->objs;
    int other = 0;
    for (int r = 0; r < count; ++r) {
        const int j = others[r];
        if (memcpy_s(&objs[other], kRecordBytes, &objs[j], kRecordBytes) != VRL::kMemOk) {
            VRL_LOGE("memcpy processParams->objects->objs[i] fail!!", 272);
        }
        if (debug) PrintPassedThrough(param, j, objs[other]);
        ++other;
    }
    VRL::DebugLines(PrintOtherCount, other);
    return other;
}

void ReportNothingTracked(const MotProcessParam* param, int n)
{
    VRL_LOGW("process input:[frameNumber: %d], no human cout: %d", 161, LoggedFrameNumber(param),
             param->objects->count);
    VRL::DebugLines(PrintUntracked, param, n);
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
            if (debug) PrintOtherInput(param, i, o);
            continue;
        }
        const TrackedClass& cls = kTrackedClasses[k];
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
        if (debug) PrintAcceptedInput(cls, param, i, o);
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
    // Nothing reads the association records: they are filled, for a
    // debugger, only while debug logging is on.
    const bool debug = VRL::DebugLogOn();
    for (int k = 0; k < kTrackerCount; ++k) {
        work.tracks[k].clear();
        if (work.detectionCount[k] == 0) continue;
        const TrackedClass& cls = kTrackedClasses[k];
        ZQCF::AssociationRecord* record = nullptr;
        if (debug) {
            ZQCF::ResetAssociationRecord(work.records[k]);
            record = &work.records[k];
            PrintTrackerUpdate(cls);
        }
        trackers[k].Update(work.detections[k], work.detectionCount[k], record, cls.isHuman,
                           cls.label, work.tracks[k]);
    }
}

MotResultCode MotAlgo::BuildOutputs()
{
    const bool debug = VRL::DebugLogOn();
    for (int k = 0; k < kTrackerCount; ++k) {
        const TrackedClass& cls = kTrackedClasses[k];
        const std::vector<const ZQCF::STrack*>& tracks = work.tracks[k];
        const std::size_t m =
            std::min<std::size_t>({tracks.size(), MOT_TRACKED_PER_CLASS, work.detectionCount[k]});
        MotObjectInfo* outputs = work.outputs[k];
        work.outputCount[k] = 0;
        for (std::size_t r = 0; r < m; ++r) {
            if (FillOutput(*tracks[r], cls.isHuman, outputs[r]) != RC_OK) return RC_Error;
            work.outputCount[k] = r + 1;
            if (debug) PrintOutputRecord(cls, outputs[r]);
        }
    }
    VRL::DebugLines(PrintOutputCounts, work.outputCount);
    return RC_OK;
}

MotResultCode MotAlgo::WriteOutputs(MotProcessParam* param)
{
    const bool debug = VRL::DebugLogOn();
    const int other = PassThroughOthers(param, work.others, work.otherCount, debug);
    MotObjectInfo* objs = param->objects->objs;
    int index = other;
    for (int k = 0; k < kTrackerCount; ++k) {
        const TrackedClass& cls = kTrackedClasses[k];
        for (std::size_t r = 0; r < work.outputCount[k]; ++r) {
            const MotObjectInfo& out = work.outputs[k][r];
            if (memcpy_s(&objs[index], kRecordBytes, &out, kRecordBytes) != VRL::kMemOk) {
                VRL_LOGE("%s", cls.writeFailLine, cls.writeFailText);
                return RC_Error;
            }
            if (cls.isHuman) {
                VRL_LOGI(
                    "process %s result:[frameNumber: %d],[index: %d], [id: %d], [conf: "
                    "%f],[index: %d,%d,%d,%d]\n",
                    cls.resultLine, cls.name, LoggedFrameNumber(param), index, out.id,
                    static_cast<double>(out.conf), out.left, out.top, out.right, out.bottom);
            }
            if (debug) PrintWrittenRecord(cls, param, index, out);
            ++index;
        }
    }
    param->objects->count = index;
    VRL::DebugLines(PrintResult, param, work.outputCount, other, index);
    return RC_OK;
}
