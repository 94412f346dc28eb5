// Runs a built tool as a program and keeps what it printed.
#pragma once

#include <string>
#include <vector>

namespace veduz_tools_test {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs tool with args; its output goes through files in scratchDir.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::string& scratchDir);

// Runs tool once per argument list, all started at the same moment (each on
// a thread that waits until every one is ready); each run's output goes
// through a folder of its own in scratchDir.
std::vector<ToolRun> RunAtOnce(const std::string& tool,
                               const std::vector<std::vector<std::string>>& launches,
                               const std::string& scratchDir);

}  // namespace veduz_tools_test
