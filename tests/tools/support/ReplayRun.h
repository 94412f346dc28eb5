// veduz-replay run as a user runs it in the program tests: on the library
// under test, without a progress bar. For tests built with
// VEDUZ_REPLAY_TOOL and VEDUZ_LIBRARY defined.
#pragma once

#include <string>
#include <vector>

#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools_test {

inline ToolRun Replay(const std::vector<std::string>& args, const ScratchDir& scratch)
{
    std::vector<std::string> all = {"--no-progress", "--library", VEDUZ_LIBRARY};
    all.insert(all.end(), args.begin(), args.end());
    return RunTool(VEDUZ_REPLAY_TOOL, all, scratch.path().string());
}

}  // namespace veduz_tools_test
