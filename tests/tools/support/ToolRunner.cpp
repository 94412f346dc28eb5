/*
 * Launches a program and gathers its exit code, ending signal and printed text in a ToolRun.
 * RunTool goes through the shell and blocks until the program ends; RunAtOnce calls it from
 * several threads held at a common starting point. StartedTool forks and executes directly, so a
 * test can act on the running process, then call Wait for its result and after that GroupAlive for
 * processes left behind.
 */
#include "ToolRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ToolTestFiles.h"

namespace veduz_tools_test {
namespace {

// Single quotes keep the shell from expanding anything in arg. A quote inside it closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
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
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // The shell reports a command ended by signal N as 128 + N.
    if (run.exitCode > 128) {
        // Exit code 139, for example, becomes signal 11 with exit code -1, the same form as a
        // signal seen directly in status.
        run.signal = run.exitCode - 128;
        run.exitCode = -1;
    }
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
        // RunTool uses fixed file names, so launches sharing a folder would overwrite each other's
        // output.
        const std::string own = scratchDir + "/launch" + std::to_string(k);
        std::filesystem::create_directories(own);
        // k and own are copied because the loop moves on while the thread runs; what is captured
        // by reference outlives the threads, which are joined below.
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

StartedTool::StartedTool(const std::string& tool, const std::vector<std::string>& args,
                         const std::string& scratchDir)
    : outPath(scratchDir + "/started-stdout.txt"), errPath(scratchDir + "/started-stderr.txt")
{
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    child = fork();
    // Parent and child both set the group, so it exists whichever of them runs first.
    if (child > 0) setpgid(child, child);
    if (child != 0) return;
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(tool.c_str(), pointers.data());
    _exit(127);
}

StartedTool::~StartedTool()
{
    // After a failed fork or a completed Wait there is no child to kill, and its pid may already
    // belong to another process.
    if (child <= 0 || waited) return;
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

ToolRun StartedTool::Wait()
{
    ToolRun run;
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child) return run;
    waited = true;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

bool StartedTool::GroupAlive(int timeoutMs) const
{
    for (int waitedMs = 0;; waitedMs += 10) {
        // Orphans of the group that ended come to a subreaper, as zombies.
        while (waitpid(-child, nullptr, WNOHANG) > 0) {
        }
        // Signal 0 delivers nothing and just tests whether the group has members. Zombies count as
        // members, hence the reaping first. With timeoutMs 25 the checks come at about 0, 10, 20
        // and 30 ms.
        if (kill(-child, 0) != 0) return false;
        if (waitedMs >= timeoutMs) return true;
        usleep(10000);
    }
}

}  // namespace veduz_tools_test
