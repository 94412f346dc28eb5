// Debug lines of the frame driver (tag CMotAlgo, function "MotProcess"),
// with their fixed texts, line numbers and order (see diag/Logger.h). The
// driver calls them where it has always written them: the lines of an
// entry or record inside its loops, where error lines may come between
// them, with the debug switch read once per pass; the others once per pass
// through VRL::DebugLines. The Print forms print whatever the switch.
#pragma once

#include <cstddef>

#include "MotAlgoInterface.h"
#include "algo/TrackedClass.h"

// Frame numbers are 64-bit; the log texts print them with %d.
inline int LoggedFrameNumber(const MotProcessParam* param)
{
    return static_cast<int>(param->frameNumber);
}

// The input scan: an other object with a valid box, and a detection
// accepted for its class.
void PrintOtherInput(const MotProcessParam* param, int index, const MotObjectInfo& o);
void PrintAcceptedInput(const TrackedClass& cls, const MotProcessParam* param, int index,
                        const MotObjectInfo& o);
// The first n entries of a frame with nothing to track.
void PrintUntracked(const MotProcessParam* param, int n);
// Before a class's tracker update.
void PrintTrackerUpdate(const TrackedClass& cls);
// A record made from a returned track, and the records made per class.
void PrintOutputRecord(const TrackedClass& cls, const MotObjectInfo& out);
void PrintOutputCounts(const std::size_t (&outputCount)[kTrackedClassCount]);
// An other object moved to position index, and how many were.
void PrintPassedThrough(const MotProcessParam* param, int index, const MotObjectInfo& o);
void PrintOtherCount(int other);
// A record written to position index of the host's list (for a human, after
// its level-I result line).
void PrintWrittenRecord(const TrackedClass& cls, const MotProcessParam* param, int index,
                        const MotObjectInfo& out);
// The host's list as written: the records per class, the others, all.
void PrintResult(const MotProcessParam* param, const std::size_t (&outputCount)[kTrackedClassCount],
                 int other, int all);
