// Runs a built tool as a program and keeps what it printed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace veduz_tools_test {

struct ToolRun {
    int exitCode = -1;  // -1 when it ended by a signal
    int signal = 0;     // the signal that ended it, or 0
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

// A tool started and left running, as a shell starts a command: in a
// process group of its own (the one a terminal's Ctrl-C goes to), its
// output into files in scratchDir.
class StartedTool {
public:
    StartedTool(const std::string& tool, const std::vector<std::string>& args,
                const std::string& scratchDir);
    ~StartedTool();  // kills what is still running and waits for it
    StartedTool(const StartedTool&) = delete;
    StartedTool& operator=(const StartedTool&) = delete;

    pid_t pid() const { return child; }
    // Waits for it to end and keeps what it printed.
    ToolRun Wait();
    // Whether a process of its group is still there (a child it left
    // running); waits up to timeoutMs for them to go. Reaps those that
    // came to this process as orphans (when it is a subreaper).
    bool GroupAlive(int timeoutMs) const;

private:
    pid_t child = -1;
    std::string outPath;
    std::string errPath;
    bool waited = false;
};

}  // namespace veduz_tools_test
