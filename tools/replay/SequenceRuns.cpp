#include "replay/SequenceRuns.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/KnownDigest.h"
#include "common/PartialFile.h"
#include "common/ProgressBar.h"
#include "common/StopSignals.h"
#include "host/LibraryPath.h"
#include "mot/MotFormat.h"
#include "mot/TextLines.h"

extern char** environ;

namespace fs = std::filesystem;

namespace veduz_tools {
namespace {

// Lines of a run's output that the benchmark passes on.
constexpr char kWarningLine[] = "warning   ";
constexpr char kStderrWarningLine[] = "veduz-replay: warning: ";
constexpr char kDumpsLine[] = "dumps     ";

std::vector<std::string> SequenceCommand(const ReplayOptions& options, const SequenceJob& job)
{
    std::vector<std::string> args = {
        "veduz-replay", job.sequence.directory, "--name", job.sequence.name, "-o",
        job.outputDir,  "--no-progress",        "--json", job.jsonPath};
    args.insert(args.end(), options.sequenceArgs.begin(), options.sequenceArgs.end());
    return args;
}

// The library file every run will load, when it is a path: --library's, or
// the one beside this program; empty when the loader's search decides.
std::string LibraryOfRuns(const ReplayOptions& options)
{
    if (!options.library.empty()) {
        return options.library.find('/') != std::string::npos ? options.library : std::string();
    }
    char path[PATH_MAX];
    return veduz_library_beside_program(path, sizeof(path)) == 0 ? path : std::string();
}

// The environment of every run: this process's, and the library's checksum,
// worked out once for all runs (each would read the whole file again for
// its result file); a run whose library is another file, or has changed
// since, checksums it itself.
std::vector<std::string> RunEnvironment(const ReplayOptions& options)
{
    std::vector<std::string> environment;
    const std::string prefix = std::string(kKnownDigestVariable) + "=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.push_back(*entry);
    }
    const std::string library = LibraryOfRuns(options);
    std::string description;
    if (!library.empty() && DescribeDigest(library, &description).ok())
        environment.push_back(prefix + description);
    return environment;
}

std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// The folders up to path that do not exist yet, outermost last.
void NoteMissing(const fs::path& path, std::vector<std::string>* created)
{
    std::error_code ec;
    for (fs::path p = path; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (fs::exists(p, ec)) break;
        if (std::find(created->begin(), created->end(), p.string()) == created->end())
            created->push_back(p.string());
    }
}

// In the new process, until it becomes the run: only calls that are safe
// between fork and exec.
[[noreturn]] void BecomeRun(pid_t parent, int inFd, int outFd, int errFd,
                            const sigset_t& originalMask, char* const* argv, char* const* envp)
{
    // The run ends with this process, even when it is killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(128 + SIGTERM);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // A stop signal that came since the fork ends the run before it starts.
    sigset_t stops;
    sigemptyset(&stops);
    AddStopSignals(&stops);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&stops, signal) == 1) ::signal(signal, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &originalMask, nullptr);
    execve("/proc/self/exe", argv, envp);
    static const char kFailed[] = "veduz-replay: cannot start the sequence's run\n";
    const ssize_t ignored = write(2, kFailed, sizeof(kFailed) - 1);
    (void)ignored;
    _exit(127);
}

// Starts this same program on one sequence, its output into files.
Status Spawn(const ReplayOptions& options, const std::vector<std::string>& environment,
             const sigset_t& originalMask, SequenceJob* job, SequenceRunsOutcome* outcome)
{
    NoteMissing(job->outputDir, &outcome->createdDirectories);
    std::error_code ec;
    fs::create_directories(job->outputDir, ec);
    if (ec) return Status::At(job->outputDir, 0, "cannot create: " + ec.message());
    int outFd = -1;
    int errFd = -1;
    Status made = CreatePartialFile(job->stdoutPath, &job->stdoutPartial, &outFd);
    if (!made.ok()) return made;
    made = CreatePartialFile(job->stderrPath, &job->stderrPartial, &errFd);
    if (!made.ok()) {
        close(outFd);
        std::remove(job->stdoutPartial.c_str());
        return made;
    }
    const std::vector<std::string> args = SequenceCommand(options, *job);
    const std::vector<char*> argv = Pointers(args);
    const std::vector<char*> envp = Pointers(environment);
    const int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t pid = inFd < 0 ? -1 : fork();
    if (pid == 0) BecomeRun(parent, inFd, outFd, errFd, originalMask, argv.data(), envp.data());
    const int error = errno;
    if (inFd >= 0) close(inFd);
    close(outFd);
    close(errFd);
    if (pid < 0) {
        std::remove(job->stdoutPartial.c_str());
        std::remove(job->stderrPartial.c_str());
        return Status::Error("cannot start the run of " + job->sequence.name + ": " +
                             std::strerror(error));
    }
    job->pid = pid;
    return Status::Ok();
}

bool StartsWith(std::string_view text, const char* prefix)
{
    return text.substr(0, std::strlen(prefix)) == prefix;
}

// The frames of "dumps     DIR/dumps/test_images.txt (N frames)"; 0 for
// "dumps     none (...)".
long DumpedFrames(std::string_view line)
{
    const auto open = line.rfind(" (");
    if (open == std::string_view::npos) return 0;
    return std::strtol(std::string(line.substr(open + 2)).c_str(), nullptr, 10);
}

// Reads the lines of a run's output file into fn; false when it cannot.
template <typename Fn>
bool ForEachLine(const std::string& path, const Fn& fn)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    TextLines lines(in, kMaxLineBytes);
    std::string_view line;
    while (lines.Next(&line)) fn(line);
    return true;
}

// The warnings, dump count and last error line of a run, from its output.
void ReadRunOutput(SequenceJob* job)
{
    ForEachLine(job->stdoutPartial, [job](std::string_view line) {
        if (StartsWith(line, kWarningLine))
            job->warnings.emplace_back(line.substr(std::strlen(kWarningLine)));
        if (StartsWith(line, kDumpsLine)) job->framesDumped = DumpedFrames(line);
    });
    std::string last;
    const bool read = ForEachLine(job->stderrPartial, [job, &last](std::string_view line) {
        if (StartsWith(line, kStderrWarningLine))
            job->warnings.emplace_back(line.substr(std::strlen(kStderrWarningLine)));
        if (!line.empty()) last = std::string(line);
    });
    job->lastError = read ? (last.empty() ? "no error output" : last) : "no error output";
}

bool IsStopSignal(int signal)
{
    sigset_t stops;
    sigemptyset(&stops);
    AddStopSignals(&stops);
    return sigismember(&stops, signal) == 1;
}

// The run's output is read before it goes under its name, where a run of
// the same sequence at the same time may replace it. A run stopped by a
// stop signal leaves the files of an earlier run as they were.
void EndJob(int wstatus, SequenceJob* job, SequenceRunsOutcome* outcome)
{
    job->exitCode = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    job->pid = -1;
    const bool stopped = WIFSIGNALED(wstatus) && IsStopSignal(WTERMSIG(wstatus));
    if (stopped) job->lastError = std::string("ended by ") + StopSignalName(WTERMSIG(wstatus));
    if (job->exitCode != 0 && (stopped || StopSignal() != 0)) {
        job->interrupted = true;
        std::remove(job->stdoutPartial.c_str());
        std::remove(job->stderrPartial.c_str());
        return;
    }
    if (job->exitCode == 0) ++outcome->completed;
    ReadRunOutput(job);
    std::rename(job->stdoutPartial.c_str(), job->stdoutPath.c_str());
    std::rename(job->stderrPartial.c_str(), job->stderrPath.c_str());
}

// Folders made for runs that were stopped, where nothing else came into them.
void RemoveCreated(std::vector<std::string> created)
{
    std::sort(created.begin(), created.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::error_code ec;
    for (const std::string& dir : created) fs::remove(dir, ec);
}

// Notes a stop signal that is waiting, before the runs it ended are reaped:
// a Ctrl-C reaches the runs and this process at once.
void TakePendingStops()
{
    sigset_t stops;
    sigemptyset(&stops);
    AddStopSignals(&stops);
    const timespec now = {0, 0};
    siginfo_t info;
    int signal = 0;
    while ((signal = sigtimedwait(&stops, &info, &now)) > 0) NoteStopSignal(signal);
}

// Reaps every run that has ended; returns how many.
int ReapEnded(std::map<pid_t, SequenceJob*>* running, SequenceRunsOutcome* outcome)
{
    int reaped = 0;
    while (!running->empty()) {
        int wstatus = 0;
        const pid_t pid = waitpid(-1, &wstatus, WNOHANG);
        if (pid <= 0) break;
        const auto found = running->find(pid);
        if (found == running->end()) continue;
        EndJob(wstatus, found->second, outcome);
        running->erase(found);
        ++reaped;
    }
    return reaped;
}

}  // namespace

Status RunSequenceJobs(const ReplayOptions& options, int parallel, std::vector<SequenceJob>* jobs,
                       SequenceRunsOutcome* outcome)
{
    const std::vector<std::string> environment = RunEnvironment(options);
    // Child ends and stop signals are taken here, one at a time, so that
    // none comes between looking and waiting.
    sigset_t events;
    sigemptyset(&events);
    sigaddset(&events, SIGCHLD);
    AddStopSignals(&events);
    sigset_t originalMask;
    sigprocmask(SIG_BLOCK, &events, &originalMask);

    ProgressBar bar(stderr, options.progress, "sequence");
    std::map<pid_t, SequenceJob*> running;
    std::size_t next = 0;
    int done = 0;
    bool stopping = false;
    Status status = Status::Ok();
    const int total = static_cast<int>(jobs->size());
    while (true) {
        while (StopSignal() == 0 && status.ok() && next < jobs->size() &&
               static_cast<int>(running.size()) < parallel) {
            SequenceJob& job = (*jobs)[next++];
            status = Spawn(options, environment, originalMask, &job, outcome);
            if (status.ok()) running.emplace(job.pid, &job);
        }
        if (StopSignal() != 0 && !stopping) {
            stopping = true;
            for (const auto& run : running) kill(run.first, SIGTERM);
        }
        if (running.empty()) break;
        TakePendingStops();
        const int reaped = ReapEnded(&running, outcome);
        done += reaped;
        bar.Update(done, total);
        if (reaped > 0) continue;
        siginfo_t info;
        const int signal = sigwaitinfo(&events, &info);
        if (signal > 0 && signal != SIGCHLD) NoteStopSignal(signal);
    }
    bar.Finish();
    sigprocmask(SIG_SETMASK, &originalMask, nullptr);
    if (StopSignal() != 0) RemoveCreated(outcome->createdDirectories);
    return status;
}

}  // namespace veduz_tools
