#include "replay/BenchmarkMode.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "common/RunOutputs.h"
#include "common/StopSignals.h"
#include "eval/EvalReport.h"
#include "replay/BenchmarkReports.h"
#include "replay/EvalFiles.h"
#include "replay/ReplaySummary.h"
#include "replay/RunPictures.h"
#include "replay/ScoreMode.h"
#include "replay/SequenceRuns.h"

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

// The result files with the outputs begun, then, when they are in place,
// the table and the lines that name the other outputs.
int Finish(const std::string& heading, const ReplayOptions& options, const RunPage& page,
           EvalReport* report, RunOutputs* outputs, const std::vector<std::string>& written)
{
    Status committed = Commit(options, page, report, outputs);
    if (!committed.ok()) return Failed(committed);
    PrintTable(heading, *report);
    if (!written.empty()) std::printf("\n");
    for (const std::string& line : written) std::printf("%s\n", line.c_str());
    PrintReportFiles(options, page);
    return 0;
}

int Finish(const std::string& heading, const ReplayOptions& options, EvalReport* report)
{
    RunOutputs outputs;
    return Finish(heading, options, RunPage(), report, &outputs, {});
}

// The overview of the sequences at path, among outputs; its line for the
// report.
Status AddOverview(const std::string& path, const std::string& title, const EvalReport& report,
                   RunOutputs* outputs, std::vector<std::string>* lines)
{
    WrittenPicture overview;
    Status written = WriteOverview(path, title, report, outputs, &overview);
    if (!written.ok()) return written;
    lines->push_back("overview  " + overview.path);
    if (overview.left > 0) {
        lines->push_back("          (the first sequences only: " + std::to_string(overview.left) +
                         " more left out)");
    }
    return Status::Ok();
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

// Per sequence, one line per warning its run printed, as a lone run prints
// them, and with --dump whether it dumped nothing; then the frames dumped.
void PrintSequenceWarnings(const std::vector<SequenceJob>& jobs, bool dump,
                           const fs::path& sequencesDir)
{
    long frames = 0;
    for (const SequenceJob& job : jobs) {
        const char* name = job.sequence.name.c_str();
        for (const std::string& warning : job.warnings)
            std::printf("warning   %s: %s\n", name, warning.c_str());
        if (!dump) continue;
        if (job.framesDumped > 0) {
            frames += job.framesDumped;
        } else {
            std::printf("warning   %s: no frame was dumped (see its log)\n", name);
        }
    }
    if (!dump) return;
    std::printf("dumps     %ld frames, in %s/<sequence>/dumps/\n", frames,
                sequencesDir.string().c_str());
}

// Stopped by a signal: what completed stays, nothing else was written.
int Interrupted(const SequenceRunsOutcome& outcome, const std::vector<SequenceJob>& jobs,
                const fs::path& sequencesDir)
{
    std::fprintf(stderr,
                 "veduz-replay: interrupted by %s: %d of %zu sequences had completed (their "
                 "outputs are in %s); no results were written\n",
                 StopSignalName(StopSignal()), outcome.completed, jobs.size(),
                 sequencesDir.string().c_str());
    return kExitFailed;
}

// The scored class's results of each sequence into the tracker folder,
// among outputs, and the sequences' result files merged into report.
Status GatherSequences(const ReplayOptions& options, const std::vector<SequenceJob>& jobs,
                       const fs::path& trackerDir, EvalReport* report, RunOutputs* outputs)
{
    const std::string className = ClassName(options.input.label);
    std::vector<std::pair<std::string, EvalReport>> parts;
    for (const SequenceJob& job : jobs) {
        Status collected = CollectResults(job, className, trackerDir / "data", outputs);
        if (!collected.ok()) return collected;
        parts.emplace_back(job.jsonPath, EvalReport());
        Status read = ReadEvalJson(job.jsonPath, &parts.back().second);
        if (!read.ok()) return read;
    }
    return MergeEvalReports(parts, report);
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
    const fs::path sequencesDir = trackerDir / "sequences";
    std::vector<SequenceJob> jobs;
    for (const BenchmarkSequence& s : benchmark.sequences) {
        SequenceJob job;
        job.sequence = s;
        job.outputDir = (sequencesDir / s.name).string();
        job.jsonPath = (fs::path(job.outputDir) / (s.name + ".json")).string();
        job.stdoutPath = (fs::path(job.outputDir) / (s.name + ".out.txt")).string();
        job.stderrPath = (fs::path(job.outputDir) / (s.name + ".err.txt")).string();
        jobs.push_back(job);
    }
    const int parallel = options.jobs > 0 ? options.jobs : DefaultJobs();
    SequenceRunsOutcome outcome;
    Status ran = RunSequenceJobs(options, parallel, &jobs, &outcome);
    if (StopSignal() != 0) return Interrupted(outcome, jobs, sequencesDir);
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
    // none of them. Without ground truth the result files still hold the
    // latency, the library and the inputs of every sequence.
    RunOutputs outputs;
    EvalReport report;
    Status gathered = GatherSequences(options, jobs, trackerDir, &report, &outputs);
    const std::string heading = "metrics of " + options.tracker + " on " + benchmark.name +
                                " (IoU >= 0.5 for CLEAR and identity)";
    std::vector<std::string> lines;
    if (gathered.ok() && scored) {
        const fs::path overview = trackerDir / (benchmark.name + ".overview.svg");
        gathered = AddOverview(overview.string(), heading, report, &outputs, &lines);
    }
    RunPage page{{},
                 (trackerDir / "report.html").string(),
                 "veduz-replay: " + options.tracker + " on " + benchmark.name};
    for (std::size_t k = 0; gathered.ok() && k < jobs.size() && k < report.sequences.size(); ++k) {
        gathered = AddReplayedSequence(options.reporting, options.input, jobs[k].sequence,
                                       jobs[k].outputDir, options.dump, page.path,
                                       &report.sequences[k], &page.sequences);
    }
    if (!gathered.ok()) return Failed(gathered);
    if (StopSignal() != 0) return Interrupted(outcome, jobs, sequencesDir);
    Status committed = Commit(options, page, &report, &outputs);
    if (!committed.ok()) return Failed(committed);
    std::printf("%s: %zu %s replayed, results in %s\n", benchmark.name.c_str(), jobs.size(),
                jobs.size() == 1 ? "sequence" : "sequences",
                (trackerDir / "data").string().c_str());
    PrintSequenceWarnings(jobs, options.dump, sequencesDir);
    if (!scored) return 0;
    std::printf("\n");
    PrintTable(heading, report);
    std::printf("\n");
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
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
    RunOutputs outputs;
    // With -o, each sequence's pictures and the overview.
    const bool pictures = Given(options, "-o");
    RunPage page{
        {},
        (fs::path(options.outputDir) / "report.html").string(),
        "veduz-replay --score: " + trackerDir.filename().string() + " on " + benchmark.name};
    for (const BenchmarkSequence& s : benchmark.sequences) {
        if (StopSignal() != 0) {
            std::fprintf(stderr, "veduz-replay: interrupted by %s; nothing was written\n",
                         StopSignalName(StopSignal()));
            return kExitFailed;
        }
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
        std::vector<WrittenPicture> written;
        if (scoredFile.ok() && pictures) {
            scoredFile = WriteScorePictures(options.outputDir, s.name, outcome, request.label,
                                            &outputs, &written);
        }
        if (!scoredFile.ok()) return Failed(scoredFile);
    }
    const std::string heading = "metrics of " + trackerDir.filename().string() + " on " +
                                benchmark.name + " (IoU >= 0.5 for CLEAR and identity)";
    std::vector<std::string> lines;
    if (pictures) {
        const fs::path overview = fs::path(options.outputDir) / (benchmark.name + ".overview.svg");
        Status added = AddOverview(overview.string(), heading, report, &outputs, &lines);
        if (!added.ok()) return Failed(added);
        lines.push_back("pictures  " + options.outputDir + "/<sequence>.timeline.svg, .hota.svg");
    }
    return Finish(heading, options, page, &report, &outputs, lines);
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
                  options, &report);
}

}  // namespace veduz_tools
