// The classes the frame driver tracks, in tracker order, with what differs
// between them in the driver's log lines.
#pragma once

#include <cstdint>

#include "MotAlgoInterface.h"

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

// Index k is tracker k of MotAlgo: human, cat, dog.
constexpr int kTrackedClassCount = 3;
constexpr TrackedClass kTrackedClasses[kTrackedClassCount] = {
    {MOT_LABEL_HUMAN, true, "human", 107, "&eachMotObjectInfo[humanCount]", 112, 116, 177, "Update",
     223, "memcpy processParams->objects->objs[i] fail!!", 284, 290},
    {MOT_LABEL_CAT, false, "cat", 123, "&eachMotCatObjectInfo[catCount]", 128, 132, 186,
     "cat update", 242, "memcpy processParams->objects->objs[i]  cat fail!!", 303, 309},
    {MOT_LABEL_DOG, false, "dog", 138, "&eachMotCatObjectInfo[catCount]", 143, 147, 195,
     "dog update", 259, "memcpy processParams->objects->objs[i] dog fail!!", 317, 323},
};

// The tracker of a label, or -1 for an other object.
inline int TrackerOfLabel(int32_t label)
{
    for (int k = 0; k < kTrackedClassCount; ++k) {
        if (kTrackedClasses[k].label == label) return k;
    }
    return -1;
}
