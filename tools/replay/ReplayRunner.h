// Feeds a replay input through the loaded library frame by frame, exactly
// as a camera host does, and collects what it returns.
#pragma once

#include <functional>
#include <vector>

#include "host/LibraryLoader.h"
#include "mot/MotFormat.h"
#include "replay/ReplayInput.h"

namespace veduz_tools {

// Tracked classes are indexed by their label 1..3; index 0 counts the
// other objects.
constexpr int kClassSlots = 4;

struct ReplayRun {
    std::vector<ResultRow> results[kClassSlots];  // tracked objects per class, frame order
    long detections[kClassSlots] = {};            // fed in, by class (0: other labels)
    long invalid[kClassSlots] = {};  // fed with a box the library skips (empty or off the image)
    // Valid detections beyond the library's 15 of a class in a frame, and
    // the frames where that happened.
    long overClassLimit[kClassSlots] = {};
    long framesOverClassLimit[kClassSlots] = {};
    long returned[kClassSlots] = {};  // handed back: tracked with an id, or other objects passed on
    long returnedWithoutId[kClassSlots] = {};  // tracked classes handed back with no track id
    long libraryErrors = 0;                    // level E messages the library logged
    std::string firstLibraryError;             // "tag: text"
    std::vector<double> processMicros;         // MotAlgoProcess, one per frame
    std::string version;                       // GetVersion
};

// The frameTag the replay gives a frame: its time in microseconds, one frame
// interval per frame.
uint64_t ReplayFrameTag(int frame, double frameRate);

// Called after each frame with the frames done and the total.
using ProgressFn = std::function<void(int done, int total)>;

// Init, one Process per frame (frame numbers from 1), Deinit. A failing call,
// or a returned list that breaks its contract, stops the run with an error.
Status RunReplay(const VeDuzLibrary& library, const ReplayInput& input, const ProgressFn& progress,
                 ReplayRun* run);

}  // namespace veduz_tools
