// One frame: the host's detections sorted by class, tracked per class, and
// the host's list rewritten with other objects first, then tracked objects.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "DebugProperties.h"
#include "Logger.h"
#include "MotAlgo.h"
#include "SecureMemory.h"

namespace {

constexpr const char* kTag = "CMotAlgo";
constexpr const char* kFunc = "MotProcess";
constexpr std::size_t kRecordBytes = sizeof(MotObjectInfo);

struct ClassInfo {
    int label;
    bool isHuman;
};
constexpr ClassInfo kClasses[MotAlgo::kTrackerCount] = {
    {MOT_LABEL_HUMAN, true}, {MOT_LABEL_CAT, false}, {MOT_LABEL_DOG, false}};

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

bool IsTrackedLabel(int32_t label)
{
    return label == MOT_LABEL_HUMAN || label == MOT_LABEL_CAT || label == MOT_LABEL_DOG;
}

// Every byte zero except the reserved word of each entry, which is -1.
void InitAssociationRecord(ZQCF::AssociationRecord& r)
{
    std::memset(&r, 0, sizeof(r));
    for (int i = 0; i < ZQCF::MOT_MAX_OBJECT_NUM; ++i) {
        r.firstAssociation[i].reserved = -1;
        r.secondAssociation[i].reserved = -1;
        r.finalAssociation[i].reserved = -1;
    }
}

// Appends a copy of a host record to a class's detections.
bool AppendRecord(std::vector<MotObjectInfo>& list, const MotObjectInfo& o)
{
    list.emplace_back();
    if (memcpy_s(&list.back(), kRecordBytes, &o, kRecordBytes) == kMemOk) return true;
    list.pop_back();
    return false;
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
        VRL::LogError(kTag, "[%-13.13s, %3d] input or objects is nullptr, malloc size: %lld", kFunc,
                      70, static_cast<long long>(sizeof(MotProcessParam)));
        return RC_Error;
    }
    int ret = memcpy_s(snapshot.param.get(), sizeof(MotProcessParam), param,
                       sizeof(MotProcessParam));
    if (ret != kMemOk) {
        VRL::LogError(kTag, "[%-13.13s, %3d] memcpy_s input failed eRet[%d]", kFunc, 76, ret);
        return RC_Error;
    }
    snapshot.param->objects = snapshot.objects.get();
    ret = memcpy_s(snapshot.objects.get(), sizeof(MotObjectList), param->objects,
                   sizeof(MotObjectList));
    if (ret != kMemOk) {
        VRL::LogError(kTag, "[%-13.13s, %3d] memcpy_s objects failed eRet[%d]", kFunc, 82, ret);
        return RC_Error;
    }
    return RC_OK;
}

// The per-entry debug line shared by the input scan and the pass-through.
#define VEDUZ_LOG_ENTRY(line, form, param, index, o)                                          \
    do {                                                                                      \
        if (VRL::DebugLogOn()) {                                                              \
            VRL::LogDebug(kTag, form, kFunc, line, FrameNo(param), index, (o).label,          \
                          static_cast<double>((o).conf), (o).left, (o).top, (o).right,        \
                          (o).bottom);                                                        \
        }                                                                                     \
    } while (0)

// Copies entry i into its class's array, or drops it when the class is full.
MotResultCode AcceptDetection(const MotProcessParam* param, int i, std::vector<MotObjectInfo>* inputs)
{
    const MotObjectInfo& o = param->objects->objs[i];
    if (o.label == MOT_LABEL_DOG) {
        std::vector<MotObjectInfo>& dogs = inputs[MotAlgo::kDogTracker];
        if (dogs.size() >= MOT_TRACKED_PER_CLASS) {
            VRL::LogError(kTag, "[%-13.13s, %3d] dog count >= 15", kFunc, 138);
            return RC_OK;
        }
        if (!AppendRecord(dogs, o)) {
            VRL::LogError(kTag,
                          "[%-13.13s, %3d] &eachMotCatObjectInfo[catCount] failed!!!!!!!!!!!!!",
                          kFunc, 143);
            return RC_Error;
        }
        VEDUZ_LOG_ENTRY(147,
                 "[%-13.13s, %3d] process dog input:[frameNumber: %d], [index: %d], [label: %d], "
                 "[conf: %f],[index: %d,%d,%d,%d]",
                 param, i, o);
    } else if (o.label == MOT_LABEL_CAT) {
        std::vector<MotObjectInfo>& cats = inputs[MotAlgo::kCatTracker];
        if (cats.size() >= MOT_TRACKED_PER_CLASS) {
            VRL::LogError(kTag, "[%-13.13s, %3d] cat count >= 15", kFunc, 123);
            return RC_OK;
        }
        if (!AppendRecord(cats, o)) {
            VRL::LogError(kTag,
                          "[%-13.13s, %3d] &eachMotCatObjectInfo[catCount] failed!!!!!!!!!!!!!",
                          kFunc, 128);
            return RC_Error;
        }
        VEDUZ_LOG_ENTRY(132,
                 "[%-13.13s, %3d] process cat input:[frameNumber: %d], [index: %d], [label: %d], "
                 "[conf: %f],[index: %d,%d,%d,%d]",
                 param, i, o);
    } else if (o.label == MOT_LABEL_HUMAN) {
        std::vector<MotObjectInfo>& humans = inputs[MotAlgo::kHumanTracker];
        if (humans.size() >= MOT_TRACKED_PER_CLASS) {
            VRL::LogError(kTag, "[%-13.13s, %3d] human count >= 15", kFunc, 107);
            return RC_OK;
        }
        if (!AppendRecord(humans, o)) {
            VRL::LogError(kTag,
                          "[%-13.13s, %3d] &eachMotObjectInfo[humanCount] failed!!!!!!!!!!!!!",
                          kFunc, 112);
            return RC_Error;
        }
        if (!VRL::DebugLogOn()) return RC_OK;
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] process human input:[frameNumber: %d], [index: %d], [id: "
                      "%d], [conf: %f],[index: %d,%d,%d,%d]\n",
                      kFunc, 116, FrameNo(param), i, o.id, static_cast<double>(o.conf), o.left,
                      o.top, o.right, o.bottom);
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] process human input:[frameNumber: %d], [index: %d], [id: "
                      "%d], [mass: %d, %d, %f], [headcenter: %d, %d, %f]",
                      kFunc, 117, FrameNo(param), i, o.id, o.mass.x, o.mass.y,
                      static_cast<double>(o.mass.score), o.headCenter.x, o.headCenter.y,
                      static_cast<double>(o.headCenter.score));
    } else {
        VEDUZ_LOG_ENTRY(151,
                 "[%-13.13s, %3d] process other input:[frameNumber: %d], [index: %d], [label: "
                 "%d], [conf: %f],[index: %d,%d,%d,%d]",
                 param, i, o);
    }
    return RC_OK;
}

// Fills one output record from a returned track: the matched detection's
// box, score and data with the track's identifier.
MotResultCode FillOutput(const ZQCF::STrack& track, bool isHuman, MotObjectInfo& out)
{
    const ZQCF::ObjectInfo& info = track.objectInfo;
    if (isHuman) {
        out.headCenter = info.headCenter;
        if (memcpy_s(out.kypts, sizeof(out.kypts), info.kypts, sizeof(info.kypts)) != kMemOk) {
            VRL::LogError(kTag, "[%-13.13s, %3d] humanKypts fail !!!", kFunc, 210);
            return RC_Error;
        }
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

void LogOutputRecord(int k, const MotObjectInfo& out)
{
    if (!VRL::DebugLogOn()) return;
    if (k == MotAlgo::kHumanTracker) {
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] kf Update: [id: %d], [score: %f], [cord: %d, %d, %d, %d]\n",
                      kFunc, 223, out.id, static_cast<double>(out.conf), out.left, out.top,
                      out.right, out.bottom);
        VRL::LogDebug(kTag, "[%-13.13s, %3d] kf Update: [headcenter: %d, %d, %f]", kFunc, 225,
                      out.headCenter.x, out.headCenter.y,
                      static_cast<double>(out.headCenter.score));
    } else if (k == MotAlgo::kCatTracker) {
        VRL::LogDebug(
            kTag, "[%-13.13s, %3d] kf cat update: [id: %d], [score: %f], [cord: %d, %d, %d, %d]\n",
            kFunc, 242, out.id, static_cast<double>(out.conf), out.left, out.top, out.right,
            out.bottom);
    } else {
        VRL::LogDebug(
            kTag, "[%-13.13s, %3d] kf dog update: [id: %d], [score: %f], [cord: %d, %d, %d, %d]\n",
            kFunc, 259, out.id, static_cast<double>(out.conf), out.left, out.top, out.right,
            out.bottom);
    }
}

// Writes class k's records behind the other objects, starting at position.
MotResultCode WriteTracked(const MotProcessParam* param, int k,
                           const std::vector<MotObjectInfo>& records, int position)
{
    MotObjectInfo* objs = param->objects->objs;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const int index = position + static_cast<int>(r);
        const MotObjectInfo& out = records[r];
        if (memcpy_s(&objs[index], kRecordBytes, &out, kRecordBytes) != kMemOk) {
            if (k == MotAlgo::kHumanTracker) {
                VRL::LogError(kTag, "[%-13.13s, %3d] memcpy processParams->objects->objs[i] fail!!",
                              kFunc, 284);
            } else if (k == MotAlgo::kCatTracker) {
                VRL::LogError(kTag,
                              "[%-13.13s, %3d] memcpy processParams->objects->objs[i]  cat fail!!",
                              kFunc, 303);
            } else {
                VRL::LogError(kTag,
                              "[%-13.13s, %3d] memcpy processParams->objects->objs[i] dog fail!!",
                              kFunc, 317);
            }
            return RC_Error;
        }
        if (k == MotAlgo::kHumanTracker) {
            VRL::LogInfo(kTag,
                         "[%-13.13s, %3d] process human result:[frameNumber: %d],[index: %d], "
                         "[id: %d], [conf: %f],[index: %d,%d,%d,%d]\n",
                         kFunc, 290, FrameNo(param), index, out.id, static_cast<double>(out.conf),
                         out.left, out.top, out.right, out.bottom);
            if (VRL::DebugLogOn()) {
                VRL::LogDebug(kTag,
                              "[%-13.13s, %3d] process human result:[frameNumber: %d], [index: "
                              "%d], [id: %d], [mass: %d, %d, %f], [headcenter: %d, %d, %f]",
                              kFunc, 295, FrameNo(param), index, out.id, out.mass.x, out.mass.y,
                              static_cast<double>(out.mass.score), out.headCenter.x,
                              out.headCenter.y, static_cast<double>(out.headCenter.score));
            }
        } else if (VRL::DebugLogOn()) {
            VRL::LogDebug(kTag,
                          k == MotAlgo::kCatTracker
                              ? "[%-13.13s, %3d] process cat result:[frameNumber: %d],[index: "
                                "%d], [id: %d], [conf: %f],[index: %d,%d,%d,%d]\n"
                              : "[%-13.13s, %3d] process dog result:[frameNumber: %d],[index: "
                                "%d], [id: %d], [conf: %f],[index: %d,%d,%d,%d]\n",
                          kFunc, k == MotAlgo::kCatTracker ? 309 : 323, FrameNo(param), index,
                          out.id, static_cast<double>(out.conf), out.left, out.top, out.right,
                          out.bottom);
        }
    }
    return RC_OK;
}

// Moves the other objects among the first n entries to the front, in order.
int PassThroughOthers(const MotProcessParam* param, int n)
{
    MotObjectInfo* objs = param->objects->objs;
    int other = 0;
    for (int j = 0; j < n; ++j) {
        if (IsTrackedLabel(objs[j].label)) continue;
        if (memcpy_s(&objs[other], kRecordBytes, &objs[j], kRecordBytes) != kMemOk) {
            VRL::LogError(kTag, "[%-13.13s, %3d] memcpy processParams->objects->objs[i] fail!!",
                          kFunc, 272);
        }
        VEDUZ_LOG_ENTRY(274,
                 "[%-13.13s, %3d] process other output:[frameNumber: %d], [index: %d], [label: "
                 "%d], [conf: %f],[index: %d,%d,%d,%d]",
                 param, j, objs[other]);
        ++other;
    }
    VRL::LogDebug(kTag, "[%-13.13s, %3d] otherCount: %d", kFunc, 278, other);
    return other;
}

void ReportNothingTracked(const MotProcessParam* param, int n)
{
    VRL::LogWarn(kTag, "[%-13.13s, %3d] process input:[frameNumber: %d], no human cout: %d", kFunc,
                 161, FrameNo(param), param->objects->count);
    if (!VRL::DebugLogOn()) return;
    for (int j = 0; j < n; ++j) {
        const MotObjectInfo& o = param->objects->objs[j];
        VRL::LogDebug(kTag, "[%-13.13s, %3d] cur [cls: %d]", kFunc, 163, o.label);
        VRL::LogDebug(kTag, "[%-13.13s, %3d] box other [conf: %f], [index: %d, %d, %d, %d]", kFunc,
                      164, static_cast<double>(o.conf), o.left, o.top, o.right, o.bottom);
    }
}

}  // namespace

MotResultCode MotAlgo::MotProcess(MotProcessParam* param)
{
    CBaseAlgo::Process();
    VRL::LogDebug(kTag, "[%-13.13s, %3d] enter", kFunc, 50);

    ZQCF::AssociationRecord records[kTrackerCount];

    if (param == nullptr) {
        VRL::LogDebug(kTag, "[%-13.13s, %3d] processParams %p is nullptr", kFunc, 58,
                      static_cast<void*>(param));
        return RC_Error;
    }
    if (param->objects == nullptr) {
        VRL::LogError(kTag, "[%-13.13s, %3d] processParams->objects is nullptr", kFunc, 62);
        return RC_Error;
    }
    if (!trackers) return RC_Error;

    const bool dumpOn = GetDebugSwitches().dumpfileEnable;
    InputSnapshot snapshot;
    if (dumpOn && TakeSnapshot(param, snapshot) != RC_OK) return RC_Error;

    // The input scan; invalid boxes are skipped for tracking only, and the
    // later scans cover the same first n entries so no other object is lost.
    const int32_t count = param->objects->count;
    const int n = std::clamp<int32_t>(count, 0, MOT_OBJECT_LIST_CAPACITY);
    std::vector<MotObjectInfo>* inputs = work.detections;
    for (int k = 0; k < kTrackerCount; ++k) {
        inputs[k].clear();
        inputs[k].reserve(MOT_TRACKED_PER_CLASS);
    }
    for (int i = 0; i < n; ++i) {
        if (!IsValidBox(param->objects->objs[i])) continue;
        if (AcceptDetection(param, i, inputs) != RC_OK) return RC_Error;
    }

    if (inputs[kHumanTracker].empty() && inputs[kCatTracker].empty() &&
        inputs[kDogTracker].empty()) {
        ReportNothingTracked(param, n);
        return RC_OK;
    }

    std::vector<const ZQCF::STrack*>* tracks = work.tracks;
    const char* classNames[kTrackerCount] = {"human", "cat", "dog"};
    const int classLines[kTrackerCount] = {177, 186, 195};
    for (int k = 0; k < kTrackerCount; ++k) {
        tracks[k].clear();
        if (inputs[k].empty()) continue;
        InitAssociationRecord(records[k]);
        VRL::LogDebug(kTag, "[%-13.13s, %3d] %s", kFunc, classLines[k], classNames[k]);
        trackers[k].Update(inputs[k], &records[k], kClasses[k].isHuman, kClasses[k].label,
                           tracks[k]);
    }

    std::vector<MotObjectInfo>* outputs = work.outputs;
    for (int k = 0; k < kTrackerCount; ++k) {
        const std::size_t m =
            std::min<std::size_t>({tracks[k].size(), MOT_TRACKED_PER_CLASS, inputs[k].size()});
        outputs[k].assign(m, MotObjectInfo{});
        for (std::size_t r = 0; r < m; ++r) {
            if (FillOutput(*tracks[k][r], kClasses[k].isHuman, outputs[k][r]) != RC_OK) {
                return RC_Error;
            }
            LogOutputRecord(k, outputs[k][r]);
        }
    }
    const int humanOut = static_cast<int>(outputs[kHumanTracker].size());
    const int catOut = static_cast<int>(outputs[kCatTracker].size());
    const int dogOut = static_cast<int>(outputs[kDogTracker].size());
    VRL::LogDebug(kTag, "[%-13.13s, %3d] humanoutCount: %d, catOutCount: %d, dogOutCount: %d",
                  kFunc, 262, humanOut, catOut, dogOut);

    const int other = PassThroughOthers(param, n);
    if (WriteTracked(param, kHumanTracker, outputs[kHumanTracker], other) != RC_OK ||
        WriteTracked(param, kCatTracker, outputs[kCatTracker], other + humanOut) != RC_OK ||
        WriteTracked(param, kDogTracker, outputs[kDogTracker], other + humanOut + catOut) !=
            RC_OK) {
        return RC_Error;
    }

    param->objects->count = other + humanOut + catOut + dogOut;
    VRL::LogDebug(kTag,
                  "[%-13.13s, %3d] process result:[frameNumber: %d][humanCount: %d][catCount: "
                  "%d][dogCount: %d][other: %d][all: %d]",
                  kFunc, 329, FrameNo(param), humanOut, catOut, dogOut, other,
                  param->objects->count);

    if (GetDebugSwitches().dumpfileEnable) {
        VRL::LogDebug(kTag, "[%-13.13s, %3d] Dump starting ...", kFunc, 333);
        if (MotDump(snapshot.param.get(), param) != RC_OK) {
            VRL::LogError(kTag, "[%-13.13s, %3d] MotDump failed!!!!!!!!!!!!!", kFunc, 336);
        }
    }
    PostProcess();
    return RC_OK;
}
