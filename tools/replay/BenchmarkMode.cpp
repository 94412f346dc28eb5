#include "replay/BenchmarkMode.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "common/PartialFile.h"
#include "common/ProgressBar.h"
#include "common/RunOutputs.h"
#include "eval/EvalReport.h"
#include "replay/BenchmarkReports.h"
#include "replay/EvalFiles.h"
#include "replay/ReplaySummary.h"
#include "replay/ScoreMode.h"

extern char** environ;

namespace fs = std::filesystem;

namespace veduz_tools {
namespace {

constexpr int kExitFailed = 1;

int Failed(const Status& status)
{
    std::fprintf(stderr, "veduz-replay: %s\n", status.message().c_str());
    return kExitFailed;
}

void PrintTable(const std::string& heading, const EvalReport& report)
{
    std::printf("%s\n\n", heading.c_str());
    std::fputs(FormatMetricsTable(EvalTableRows(report)).c_str(), stdout);
}

// The report page of the run, when asked for: its sequences and its file.
struct RunPage {
    std::vector<ReportSequence> sequences;
    std::string path;
    std::string title;
};

// Writes the result files among the run's outputs and commits them all.
Status Commit(const ReplayOptions& options, const RunPage& page, EvalReport* report,
              RunOutputs* outputs)
{
    report->commandLine = options.commandLine;
    Status written = WriteResultFiles(options.reporting, *report, options.jsonPath, options.csvPath,
                                      page.sequences, page.title, page.path, outputs);
    return written.ok() ? outputs->Commit() : written;
}

void PrintReportFiles(const ReplayOptions& options, const RunPage& page)
{
    if (!options.reporting.Wanted()) return;
    std::printf("\n");
    if (!options.reporting.eventsPath.empty())
        std::printf("events    %s\n", options.reporting.eventsPath.c_str());
    if (options.reporting.report) std::printf("report    %s\n", page.path.c_str());
}

// The result files, then, when they are in place, the table.
int Finish(const std::string& heading, const ReplayOptions& options, const RunPage& page,
           EvalReport* report)
{
    RunOutputs outputs;
    Status committed = Commit(options, page, report, &outputs);
    if (!committed.ok()) return Failed(committed);
    PrintTable(heading, *report);
    PrintReportFiles(options, page);
    return 0;
}

// ---- one process per sequence ----

struct SequenceJob {
    BenchmarkSequence sequence;
    std::string outputDir;  // the sequence run's own -o
    std::string jsonPath;
    std::string stdoutPath;
    std::string stderrPath;
    // Where the run's output goes until it ends: another run of the same
    // sequence into the same folder has its own.
    std::string stdoutPartial;
    std::string stderrPartial;
    std::string lastError;  // of a failed run
    pid_t pid = -1;
    int exitCode = -1;
};

std::vector<std::string> SequenceCommand(const ReplayOptions& options, const SequenceJob& job)
{
    std::vector<std::string> args = {
        "veduz-replay", job.sequence.directory, "--name", job.sequence.name, "-o",
        job.outputDir,  "--no-progress",        "--json", job.jsonPath};
    args.insert(args.end(), options.sequenceArgs.begin(), options.sequenceArgs.end());
    return args;
}

// Starts this same program on one sequence, its output into files.
Status Spawn(const ReplayOptions& options, SequenceJob* job)
{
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
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, outFd, 1);
    posix_spawn_file_actions_adddup2(&files, errFd, 2);
    const int failed =
        posix_spawn(&job->pid, "/proc/self/exe", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(outFd);
    close(errFd);
    if (failed != 0) {
        job->pid = -1;
        std::remove(job->stdoutPartial.c_str());
        std::remove(job->stderrPartial.c_str());
        return Status::Error("cannot start the run of " + job->sequence.name + ": " +
                             std::strerror(failed));
    }
    return Status::Ok();
}

// The last line a failed sequence run printed on its error stream.
std::string LastErrorLine(const std::string& stderrPath)
{
    std::string text;
    if (!ReadWholeFile(stderrPath, &text).ok()) return "no error output";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const auto cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// The run's output, read before it goes under its name, where a run of
// the same sequence at the same time may replace it.
void EndJob(int exitCode, SequenceJob* job)
{
    job->exitCode = exitCode;
    if (exitCode != 0) job->lastError = LastErrorLine(job->stderrPartial);
    std::rename(job->stdoutPartial.c_str(), job->stdoutPath.c_str());
    std::rename(job->stderrPartial.c_str(), job->stderrPath.c_str());
}

// Runs the jobs, at most `parallel` at a time; the exit code of each is kept.
Status RunJobs(const ReplayOptions& options, int parallel, std::vector<SequenceJob>* jobs)
{
    ProgressBar bar(stderr, options.progress, "sequence");
    std::map<pid_t, SequenceJob*> running;
    std::size_t next = 0;
    int done = 0;
    Status status = Status::Ok();
    const int total = static_cast<int>(jobs->size());
    while (done < total) {
        while (status.ok() && next < jobs->size() && static_cast<int>(running.size()) < parallel) {
            SequenceJob& job = (*jobs)[next++];
            status = Spawn(options, &job);
            if (status.ok()) running.emplace(job.pid, &job);
        }
        if (running.empty()) break;
        int wstatus = 0;
        const pid_t pid = waitpid(-1, &wstatus, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const auto found = running.find(pid);
        if (found == running.end()) continue;
        EndJob(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus), found->second);
        running.erase(found);
        bar.Update(++done, total);
    }
    bar.Finish();
    return status;
}

// Copies the scored class's results into the tracker folder; a sequence in
// which the class never appeared gets an empty file, so the folder is whole.
Status CollectResults(const SequenceJob& job, const std::string& className, const fs::path& data,
                      RunOutputs* outputs)
{
    const fs::path produced = fs::path(job.outputDir) / className / (job.sequence.name + ".txt");
    std::string text;
    std::error_code ec;
    if (fs::exists(produced, ec)) {
        Status read = ReadWholeFile(produced.string(), &text);
        if (!read.ok()) return read;
    }
    return WriteTextFile((data / (job.sequence.name + ".txt")).string(), text, outputs);
}

// Every sequence has ground truth, or none has; fails naming the first one
// without when only some have it.
Status GroundTruthPresence(const Benchmark& benchmark, bool* scored)
{
    std::error_code ec;
    std::string missing;
    int with = 0;
    for (const BenchmarkSequence& s : benchmark.sequences) {
        if (fs::is_regular_file(GroundTruthOf(s), ec)) {
            ++with;
        } else if (missing.empty()) {
            missing = GroundTruthOf(s);
        }
    }
    *scored = with > 0;
    if (with == 0 || missing.empty()) return Status::Ok();
    return Status::At(missing, 0, "missing: this sequence cannot be scored with the others");
}

int DefaultJobs()
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace

int RunBenchmarkReplay(const ReplayOptions& options)
{
    Benchmark benchmark;
    Status loaded = LoadBenchmark(options.input.path, options.benchmark, "", &benchmark);
    if (!loaded.ok()) return Failed(loaded);
    bool scored = false;
    Status presence = GroundTruthPresence(benchmark, &scored);
    if (!presence.ok()) return Failed(presence);
    if (!scored && options.reporting.Wanted()) {
        return Failed(Status::Error("--events and --report need the sequences' ground truth (" +
                                    GroundTruthOf(benchmark.sequences.front()) + ")"));
    }

    const fs::path trackerDir = fs::path(options.outputDir) / options.tracker;
    std::vector<SequenceJob> jobs;
    for (const BenchmarkSequence& s : benchmark.sequences) {
        SequenceJob job;
        job.sequence = s;
        job.outputDir = (trackerDir / "sequences" / s.name).string();
        job.jsonPath = (fs::path(job.outputDir) / (s.name + ".json")).string();
        job.stdoutPath = (fs::path(job.outputDir) / (s.name + ".out.txt")).string();
        job.stderrPath = (fs::path(job.outputDir) / (s.name + ".err.txt")).string();
        jobs.push_back(job);
    }
    const int parallel = options.jobs > 0 ? options.jobs : DefaultJobs();
    Status ran = RunJobs(options, parallel, &jobs);
    if (!ran.ok()) return Failed(ran);
    bool failed = false;
    for (const SequenceJob& job : jobs) {
        if (job.exitCode == 0) continue;
        std::fprintf(stderr, "veduz-replay: sequence %s failed (exit %d): %s (output in %s)\n",
                     job.sequence.name.c_str(), job.exitCode, job.lastError.c_str(),
                     job.outputDir.c_str());
        failed = true;
    }
    if (failed) return kExitFailed;

    // The tracker folder's files and the result files appear together, or
    // none of them.
    RunOutputs outputs;
    const std::string className = ClassName(options.input.label);
    std::vector<std::pair<std::string, EvalReport>> parts;
    for (const SequenceJob& job : jobs) {
        Status collected = CollectResults(job, className, trackerDir / "data", &outputs);
        if (!collected.ok()) return Failed(collected);
        parts.emplace_back(job.jsonPath, EvalReport());
        Status read = ReadEvalJson(job.jsonPath, &parts.back().second);
        if (!read.ok()) return Failed(read);
    }
    EvalReport report;
    Status merged = MergeEvalReports(parts, &report);
    if (!merged.ok()) return Failed(merged);
    RunPage page{{},
                 (trackerDir / "report.html").string(),
                 "veduz-replay: " + options.tracker + " on " + benchmark.name};
    for (std::size_t k = 0; k < jobs.size() && k < report.sequences.size(); ++k) {
        Status added = AddReplayedSequence(options.reporting, options.input, jobs[k].sequence,
                                           jobs[k].outputDir, options.dump, page.path,
                                           &report.sequences[k], &page.sequences);
        if (!added.ok()) return Failed(added);
    }
    // Without ground truth the result files still hold the latency, the
    // library and the inputs of every sequence.
    Status committed = Commit(options, page, &report, &outputs);
    if (!committed.ok()) return Failed(committed);
    std::printf("%s: %zu %s replayed, results in %s\n", benchmark.name.c_str(), jobs.size(),
                jobs.size() == 1 ? "sequence" : "sequences",
                (trackerDir / "data").string().c_str());
    if (!scored) return 0;
    std::printf("\n");
    PrintTable("metrics of " + options.tracker + " on " + benchmark.name +
                   " (IoU >= 0.5 for CLEAR and identity)",
               report);
    PrintReportFiles(options, page);
    return 0;
}

int RunBenchmarkScore(const ReplayOptions& options)
{
    const fs::path trackerDir(options.scoreResult);
    if (!IsBenchmarkFolder(options.input.path)) {
        return Failed(
            Status::Error("--score of a tracker folder needs the benchmark's ground-truth "
                          "folder (with seqmaps/) as INPUT"));
    }
    // trackers/<benchmark>/<tracker>: the folder above names the benchmark.
    const std::string hint =
        fs::absolute(trackerDir).lexically_normal().parent_path().filename().string();
    Benchmark benchmark;
    Status loaded = LoadBenchmark(options.input.path, options.benchmark, hint, &benchmark);
    if (!loaded.ok()) return Failed(loaded);
    EvalReport report;
    RunPage page{
        {},
        (fs::path(options.outputDir) / "report.html").string(),
        "veduz-replay --score: " + trackerDir.filename().string() + " on " + benchmark.name};
    for (const BenchmarkSequence& s : benchmark.sequences) {
        ScoreRequest request;
        request.resultPath = (trackerDir / "data" / (s.name + ".txt")).string();
        request.gtPath = GroundTruthOf(s);
        request.format = options.input.gtFormat;
        request.label = options.input.label;
        std::error_code ec;
        const fs::path seqInfo = fs::path(s.directory) / "seqinfo.ini";
        if (fs::exists(seqInfo, ec)) request.seqInfoPath = seqInfo.string();
        if (!fs::is_regular_file(request.gtPath, ec)) {
            return Failed(
                Status::At(request.gtPath, 0, "missing: sequence " + s.name + " cannot be scored"));
        }
        if (!fs::is_regular_file(request.resultPath, ec)) {
            return Failed(Status::At(request.resultPath, 0,
                                     "missing: the tracker has no result for " + s.name));
        }
        ScoreOutcome outcome;
        Status scoredFile = ScoreResultFile(request, &outcome);
        if (scoredFile.ok()) scoredFile = ScoredFileReport(request, outcome, s.name, &report);
        if (scoredFile.ok()) {
            scoredFile = AddScoredSequence(options.reporting, request, outcome, page.path,
                                           &report.sequences.back(), &page.sequences);
        }
        if (!scoredFile.ok()) return Failed(scoredFile);
    }
    return Finish("metrics of " + trackerDir.filename().string() + " on " + benchmark.name +
                      " (IoU >= 0.5 for CLEAR and identity)",
                  options, page, &report);
}

int RunCombine(const ReplayOptions& options)
{
    std::vector<std::pair<std::string, EvalReport>> parts;
    for (const std::string& path : options.combineFiles) {
        parts.emplace_back(path, EvalReport());
        Status read = ReadEvalJson(path, &parts.back().second);
        if (!read.ok()) return Failed(read);
    }
    EvalReport report;
    Status merged = MergeEvalReports(parts, &report);
    if (!merged.ok()) return Failed(merged);
    for (const std::string& path : options.combineFiles) {
        Status added = AddInput(path, &report);
        if (!added.ok()) return Failed(added);
    }
    return Finish("combined metrics of " + std::to_string(options.combineFiles.size()) +
                      (options.combineFiles.size() == 1 ? " result file" : " result files"),
                  options, RunPage(), &report);
}

}  // namespace veduz_tools
