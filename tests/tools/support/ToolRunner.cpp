#include "ToolRunner.h"

#include <sys/wait.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ToolTestFiles.h"

namespace veduz_tools_test {
namespace {

std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args,
                const std::string& scratchDir)
{
    const std::string outPath = scratchDir + "/tool-stdout.txt";
    const std::string errPath = scratchDir + "/tool-stderr.txt";
    std::string command = Quote(tool);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " </dev/null >" + Quote(outPath) + " 2>" + Quote(errPath);
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

std::vector<ToolRun> RunAtOnce(const std::string& tool,
                               const std::vector<std::vector<std::string>>& launches,
                               const std::string& scratchDir)
{
    std::vector<ToolRun> runs(launches.size());
    std::mutex mutex;
    std::condition_variable allReady;
    std::size_t ready = 0;
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < launches.size(); ++k) {
        const std::string own = scratchDir + "/launch" + std::to_string(k);
        std::filesystem::create_directories(own);
        threads.emplace_back([&, k, own] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++ready;
                allReady.notify_all();
                allReady.wait(lock, [&] { return ready == launches.size(); });
            }
            runs[k] = RunTool(tool, launches[k], own);
        });
    }
    for (std::thread& thread : threads) thread.join();
    return runs;
}

}  // namespace veduz_tools_test
