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

}  // namespace veduz_tools_test
