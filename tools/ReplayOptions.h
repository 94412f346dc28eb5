// Command line of veduz-replay.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ReplayInput.h"
#include "ToolStatus.h"

namespace veduz_tools {

struct ReplayOptions {
    InputRequest input;
    std::string outputDir = "veduz-replay-out";
    std::string library = "libVeDuz.so";
    std::string writeScene;  // directory, or empty
    std::string scoreResult;  // result file to score instead of replaying
    // Library properties for the run, in the order given.
    std::vector<std::pair<std::string, std::string>> properties;
    bool systrace = false;
    bool dump = false;
    std::string logPath;    // default: <output>/<sequence>.log
    std::string tracePath;  // default: <output>/<sequence>.trace
    bool progress = true;
    bool help = false;
    bool version = false;
};

// Fails on an unknown option, a missing or malformed value, or more than
// one input.
Status ParseReplayOptions(int argc, const char* const* argv, ReplayOptions* options);

extern const char kReplayUsage[];

}  // namespace veduz_tools
