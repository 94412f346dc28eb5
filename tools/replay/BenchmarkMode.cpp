#include "replay/BenchmarkMode.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "common/SafeName.h"
#include "eval/EvalReport.h"
#include "eval/EvalReportMerge.h"
#include "eval/EvalReportReader.h"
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

// How the table's CLEAR-MOT and identity pair boxes.
std::string ThresholdNote(const ReplayOptions& options)
{
    char note[64];
    std::snprintf(note, sizeof(note), " (IoU >= %g for CLEAR and identity)",
                  options.input.threshold);
    return note;
}

void PrintTable(const std::string& heading, const EvalReport& report)
{
    // Tracker names are folder names: shown as the table shows names.
    std::printf("%s\n\n", PrintableText(heading, 1000).c_str());
    std::fputs(FormatMetricsTable(EvalTableRows(report)).c_str(), stdout);
}

// Writes the result files among the run's outputs, and the official
// evaluator's into trackerFolder when asked for, and commits them all.
Status Commit(const ReplayOptions& options, const std::string& trackerFolder, EvalReport* report,
              RunOutputs* outputs)
{
    report->commandLine = options.commandLine;
    Status written = WriteEvalFiles(*report, options.jsonPath, options.csvPath, outputs);
    if (written.ok() && options.trackEvalFiles)
        written = WriteTrackEvalFiles(*report, trackerFolder, outputs);
    return written.ok() ? outputs->Commit() : written;
}

// The benchmark of the seqmap, with the sequences asked for.
Status LoadSelectedBenchmark(const ReplayOptions& options, const std::string& hint,
                             Benchmark* benchmark)
{
    Status loaded = LoadBenchmark(options.input.path, options.benchmark, hint, benchmark);
    if (loaded.ok() && !options.sequences.empty())
        loaded = SelectSequences(options.sequences, benchmark);
    if (loaded.ok()) PrintWarnings(benchmark->warnings);
    return loaded;
}

// The folder as an absolute path without a trailing separator, so that its
// last component names it.
fs::path FolderName(const fs::path& folder)
{
    fs::path named = fs::absolute(folder).lexically_normal();
    return named.filename().empty() ? named.parent_path() : named;
}

bool IsTrackerFolder(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_directory(folder / "data", ec);
}

// The tracker folders to score: the folder itself (<tracker>/data/...), or
// each one in it (trackers/<benchmark>/<tracker>/data/...), by name.
std::vector<fs::path> TrackerFolders(const fs::path& folder)
{
    if (IsTrackerFolder(folder)) return {folder};
    std::vector<fs::path> trackers;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (IsTrackerFolder(entry.path())) trackers.push_back(entry.path());
    }
    std::sort(trackers.begin(), trackers.end());
    return trackers;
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

Status ScoreTrackerFolder(const Benchmark& benchmark, const std::string& trackerDir,
                          const ScoreRequest& settings, EvalReport* report,
                          std::vector<std::string>* warnings)
{
    for (const BenchmarkSequence& s : benchmark.sequences) {
        ScoreRequest request = settings;
        request.resultPath = (fs::path(trackerDir) / "data" / (s.name + ".txt")).string();
        request.gtPath = GroundTruthOf(s);
        request.names = {benchmark.name, s.name};
        std::error_code ec;
        const fs::path seqInfo = fs::path(s.directory) / "seqinfo.ini";
        request.seqInfoPath = fs::exists(seqInfo, ec) ? seqInfo.string() : std::string();
        if (!fs::is_regular_file(request.gtPath, ec)) {
            return Status::At(request.gtPath, 0,
                              "missing: sequence " + s.name + " cannot be scored");
        }
        if (!fs::is_regular_file(request.resultPath, ec)) {
            return Status::At(request.resultPath, 0,
                              "missing: the tracker has no result for " + s.name);
        }
        ScoreOutcome outcome;
        Status scored = ScoreResultFile(request, &outcome);
        if (!scored.ok()) return scored;
        warnings->insert(warnings->end(), outcome.warnings.begin(), outcome.warnings.end());
        Status reported = ScoredFileReport(request, outcome, s.name, report);
        if (!reported.ok()) return reported;
    }
    report->tracker = FolderName(trackerDir).filename().string();
    return Status::Ok();
}

int RunBenchmarkReplay(const ReplayOptions& options)
{
    Benchmark benchmark;
    Status loaded = LoadSelectedBenchmark(options, "", &benchmark);
    if (!loaded.ok()) return Failed(loaded);
    bool scored = false;
    Status presence = GroundTruthPresence(benchmark, &scored);
    if (!presence.ok()) return Failed(presence);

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
    Status merged = MergeEvalReports(parts, false, &report);
    if (!merged.ok()) return Failed(merged);
    // Without ground truth the result files still hold the latency, the
    // library and the inputs of every sequence.
    Status committed = Commit(options, trackerDir.string(), &report, &outputs);
    if (!committed.ok()) return Failed(committed);
    std::printf("%s: %zu %s replayed, results in %s\n", benchmark.name.c_str(), jobs.size(),
                jobs.size() == 1 ? "sequence" : "sequences",
                (trackerDir / "data").string().c_str());
    if (!scored) return 0;
    std::printf("\n");
    PrintTable("metrics of " + options.tracker + " on " + benchmark.name + ThresholdNote(options),
               report);
    return 0;
}

int RunBenchmarkScore(const ReplayOptions& options)
{
    const fs::path given(options.scoreResult);
    if (!IsBenchmarkFolder(options.input.path)) {
        return Failed(
            Status::Error("--score of a tracker folder needs the benchmark's ground-truth "
                          "folder (with seqmaps/) as INPUT"));
    }
    const std::vector<fs::path> trackers = TrackerFolders(given);
    if (trackers.empty()) {
        return Failed(Status::At(given.string(), 0,
                                 "holds no tracker folder (<tracker>/data/<sequence>.txt)"));
    }
    if (trackers.size() > 1 && (!options.jsonPath.empty() || !options.csvPath.empty())) {
        return Failed(Status::At(given.string(), 0,
                                 "holds " + std::to_string(trackers.size()) +
                                     " trackers: --json and --csv hold one tracker's figures; "
                                     "give one tracker folder (or --trackeval-files for the "
                                     "files of each)"));
    }
    // trackers/<benchmark>/<tracker>: the folder above a tracker names the benchmark.
    const std::string hint = FolderName(trackers.front()).parent_path().filename().string();
    Benchmark benchmark;
    Status loaded = LoadSelectedBenchmark(options, hint, &benchmark);
    if (!loaded.ok()) return Failed(loaded);
    ScoreRequest settings;
    settings.format = options.input.gtFormat;
    settings.preprocess = options.input.preprocess;
    settings.threshold = options.input.threshold;
    settings.label = options.input.label;
    // Every tracker's files appear together, or none.
    RunOutputs outputs;
    std::vector<EvalReport> reports(trackers.size());
    for (std::size_t k = 0; k < trackers.size(); ++k) {
        reports[k].threshold = settings.threshold;
        std::vector<std::string> warnings;
        Status scored =
            ScoreTrackerFolder(benchmark, trackers[k].string(), settings, &reports[k], &warnings);
        PrintWarnings(warnings);
        if (!scored.ok()) return Failed(scored);
        reports[k].commandLine = options.commandLine;
        if (options.trackEvalFiles)
            scored = WriteTrackEvalFiles(reports[k], trackers[k].string(), &outputs);
        if (!scored.ok()) return Failed(scored);
    }
    Status written = WriteEvalFiles(reports.front(), options.jsonPath, options.csvPath, &outputs);
    if (written.ok()) written = outputs.Commit();
    if (!written.ok()) return Failed(written);
    for (std::size_t k = 0; k < trackers.size(); ++k) {
        if (k > 0) std::printf("\n");
        PrintTable("metrics of " + FolderName(trackers[k]).filename().string() + " on " +
                       benchmark.name + ThresholdNote(options),
                   reports[k]);
    }
    return 0;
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
    Status merged = MergeEvalReports(parts, options.allowMixed, &report);
    if (merged.ok()) merged = CheckDistinctGroundTruths(parts);
    if (!merged.ok()) return Failed(merged);
    for (const std::string& path : options.combineFiles) {
        Status added = AddInput(path, &report);
        if (!added.ok()) return Failed(added);
    }
    RunOutputs outputs;
    Status committed = Commit(options, "", &report, &outputs);
    if (!committed.ok()) return Failed(committed);
    PrintTable("combined metrics of " + std::to_string(options.combineFiles.size()) +
                   (options.combineFiles.size() == 1 ? " result file" : " result files"),
               report);
    return 0;
}

}  // namespace veduz_tools
