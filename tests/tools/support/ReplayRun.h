// veduz-replay run as a user runs it in the program tests: on the library
// under test where one is run, without a progress bar. For tests built with
// VEDUZ_REPLAY_TOOL and VEDUZ_LIBRARY defined.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools_test {

inline bool Has(const std::vector<std::string>& args, const std::string& option)
{
    return std::find(args.begin(), args.end(), option) != args.end();
}

// The library is given where one is run: --library means nothing to
// --score and --combine.
inline ToolRun Replay(const std::vector<std::string>& args, const ScratchDir& scratch)
{
    std::vector<std::string> all = {"--no-progress"};
    if (!Has(args, "--score") && !Has(args, "--combine"))
        all.insert(all.end(), {"--library", VEDUZ_LIBRARY});
    all.insert(all.end(), args.begin(), args.end());
    return RunTool(VEDUZ_REPLAY_TOOL, all, scratch.path().string());
}

}  // namespace veduz_tools_test
