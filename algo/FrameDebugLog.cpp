#include "algo/FrameDebugLog.h"

#include "diag/Logger.h"

namespace {

constexpr const char* kTag = "CMotAlgo";
constexpr const char* kFunc = "MotProcess";

// The line of an entry of the host's list, shared by the input scan
// ("input") and the pass-through ("output").
void PrintEntry(int line, const char* name, const char* stage, const MotProcessParam* param,
                int index, const MotObjectInfo& o)
{
    VRL_LOGD(
        "process %s %s:[frameNumber: %d], [index: %d], [label: %d], [conf: %f],[index: "
        "%d,%d,%d,%d]",
        line, name, stage, LoggedFrameNumber(param), index, o.label, static_cast<double>(o.conf),
        o.left, o.top, o.right, o.bottom);
}

}  // namespace

void PrintOtherInput(const MotProcessParam* param, int index, const MotObjectInfo& o)
{
    PrintEntry(151, "other", "input", param, index, o);
}

void PrintAcceptedInput(const TrackedClass& cls, const MotProcessParam* param, int index,
                        const MotObjectInfo& o)
{
    if (!cls.isHuman) {
        PrintEntry(cls.inputLine, cls.name, "input", param, index, o);
        return;
    }
    VRL_LOGD(
        "process human input:[frameNumber: %d], [index: %d], [id: %d], [conf: "
        "%f],[index: %d,%d,%d,%d]\n",
        116, LoggedFrameNumber(param), index, o.id, static_cast<double>(o.conf), o.left, o.top,
        o.right, o.bottom);
    VRL_LOGD(
        "process human input:[frameNumber: %d], [index: %d], [id: %d], [mass: %d, %d, %f], "
        "[headcenter: %d, %d, %f]",
        117, LoggedFrameNumber(param), index, o.id, o.mass.x, o.mass.y,
        static_cast<double>(o.mass.score), o.headCenter.x, o.headCenter.y,
        static_cast<double>(o.headCenter.score));
}

void PrintUntracked(const MotProcessParam* param, int n)
{
    for (int j = 0; j < n; ++j) {
        const MotObjectInfo& o = param->objects->objs[j];
        VRL_LOGD("cur [cls: %d]", 163, o.label);
        VRL_LOGD("box other [conf: %f], [index: %d, %d, %d, %d]", 164, static_cast<double>(o.conf),
                 o.left, o.top, o.right, o.bottom);
    }
}

void PrintTrackerUpdate(const TrackedClass& cls)
{
    VRL_LOGD("%s", cls.updateLine, cls.name);
}

void PrintOutputRecord(const TrackedClass& cls, const MotObjectInfo& out)
{
    VRL_LOGD("kf %s: [id: %d], [score: %f], [cord: %d, %d, %d, %d]\n", cls.kfLine, cls.kfText,
             out.id, static_cast<double>(out.conf), out.left, out.top, out.right, out.bottom);
    if (!cls.isHuman) return;
    VRL_LOGD("kf Update: [headcenter: %d, %d, %f]", 225, out.headCenter.x, out.headCenter.y,
             static_cast<double>(out.headCenter.score));
}

void PrintOutputCounts(const std::size_t (&outputCount)[kTrackedClassCount])
{
    VRL_LOGD("humanoutCount: %d, catOutCount: %d, dogOutCount: %d", 262,
             static_cast<int>(outputCount[0]), static_cast<int>(outputCount[1]),
             static_cast<int>(outputCount[2]));
}

void PrintPassedThrough(const MotProcessParam* param, int index, const MotObjectInfo& o)
{
    PrintEntry(274, "other", "output", param, index, o);
}

void PrintOtherCount(int other)
{
    VRL_LOGD("otherCount: %d", 278, other);
}

void PrintWrittenRecord(const TrackedClass& cls, const MotProcessParam* param, int index,
                        const MotObjectInfo& out)
{
    if (cls.isHuman) {
        VRL_LOGD(
            "process human result:[frameNumber: %d], [index: %d], [id: %d], [mass: %d, %d, "
            "%f], [headcenter: %d, %d, %f]",
            295, LoggedFrameNumber(param), index, out.id, out.mass.x, out.mass.y,
            static_cast<double>(out.mass.score), out.headCenter.x, out.headCenter.y,
            static_cast<double>(out.headCenter.score));
        return;
    }
    VRL_LOGD(
        "process %s result:[frameNumber: %d],[index: %d], [id: %d], [conf: %f],[index: "
        "%d,%d,%d,%d]\n",
        cls.resultLine, cls.name, LoggedFrameNumber(param), index, out.id,
        static_cast<double>(out.conf), out.left, out.top, out.right, out.bottom);
}

void PrintResult(const MotProcessParam* param, const std::size_t (&outputCount)[kTrackedClassCount],
                 int other, int all)
{
    VRL_LOGD(
        "process result:[frameNumber: %d][humanCount: %d][catCount: %d][dogCount: "
        "%d][other: %d][all: %d]",
        329, LoggedFrameNumber(param), static_cast<int>(outputCount[0]),
        static_cast<int>(outputCount[1]), static_cast<int>(outputCount[2]), other, all);
}
