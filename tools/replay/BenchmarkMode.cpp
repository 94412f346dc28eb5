/*
 * Runs the jobs of veduz-replay that span several sequences: replaying a benchmark, scoring
 * tracker folders against one, and merging result files. Each job loads its input, fills one or
 * more EvalReports, and hands its file writes to a RunOutputs that is committed once, near the
 * end. An error before that point returns without a commit, and the metrics tables are printed
 * only after it. The order matters, because events and pictures are attached to report sequences
 * that must already exist. The helpers pass a Status upward, and the three entry points turn it
 * into an exit status through Failed.
 */
#include "replay/BenchmarkMode.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "common/RunOutputs.h"
#include "common/SafeName.h"
#include "common/StopSignals.h"
#include "eval/EvalReport.h"
#include "eval/EvalReportMerge.h"
#include "eval/EvalReportReader.h"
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

// Prints the message and returns the exit status in one step, so that an entry point can end with
// "return Failed(status)".
int Failed(const Status& status)
{
    std::fprintf(stderr, "veduz-replay: %s\n", status.message().c_str());
    return kExitFailed;
}

// How the table's CLEAR-MOT and identity pair boxes.
std::string ThresholdNote(const ReplayOptions& options)
{
    // The fixed text takes 33 characters and %g at most 13, so 64 bytes are enough. A threshold of
    // 0.5 gives " (IoU >= 0.5 for CLEAR and identity)".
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

// The table and the lines that name the other outputs.
void PrintTableAndLines(const std::string& heading, const EvalReport& report,
                        const std::vector<std::string>& lines)
{
    PrintTable(heading, report);
    // The blank line separates the table from the lines below it, so it is left out when there are
    // none.
    if (!lines.empty()) std::printf("\n");
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}

// Where the events and the report went, when asked for.
void PrintReportFiles(const ReplayOptions& options, const RunPage& page)
{
    if (!options.reporting.Wanted()) return;
    std::printf("\n");
    if (!options.reporting.eventsPath.empty())
        std::printf("events    %s\n", options.reporting.eventsPath.c_str());
    // The page's path is filled in even when no page was asked for, so the request decides here,
    // not whether the path is empty.
    if (options.reporting.report) std::printf("report    %s\n", page.path.c_str());
}

// Writes the result files among the run's outputs (the events and the
// page as asked for), and the official
// evaluator's into trackerFolder when asked for, and commits them all.
Status Commit(const ReplayOptions& options, const std::string& trackerFolder, const RunPage& page,
              EvalReport* report, RunOutputs* outputs)
{
    // Set before the writing, since the result files are made from the report.
    report->commandLine = options.commandLine;
    Status written = WriteResultFiles(options.reporting, *report, options.jsonPath, options.csvPath,
                                      page.sequences, page.title, page.path, outputs);
    // Each step runs only when the one before it succeeded. The commit comes last, so a failed
    // write returns with nothing committed.
    if (written.ok() && options.trackEvalFiles)
        written = WriteTrackEvalFiles(*report, trackerFolder, outputs);
    return written.ok() ? outputs->Commit() : written;
}

// The benchmark of the seqmap, with the sequences asked for.
Status LoadSelectedBenchmark(const ReplayOptions& options, const std::string& hint,
                             Benchmark* benchmark)
{
    Status loaded = LoadBenchmark(options.input.path, options.benchmark, hint, benchmark);
    // An empty selection keeps every sequence of the benchmark.
    if (loaded.ok() && !options.sequences.empty())
        loaded = SelectSequences(options.sequences, benchmark);
    if (loaded.ok()) PrintWarnings(benchmark->warnings);
    return loaded;
}

// The folder as an absolute path without a trailing separator, so that its
// last component names it.
fs::path FolderName(const fs::path& folder)
{
    // "out/mine/" becomes "/cwd/out/mine/", whose last component is empty, so the parent
    // "/cwd/out/mine" is returned. "." becomes "/cwd/" and then "/cwd" in the same way. Without
    // this, a trailing separator would give an empty tracker name.
    fs::path named = fs::absolute(folder).lexically_normal();
    return named.filename().empty() ? named.parent_path() : named;
}

bool IsTrackerFolder(const fs::path& folder)
{
    // With the error code, a folder that cannot be examined counts as no tracker folder instead of
    // throwing.
    std::error_code ec;
    return fs::is_directory(folder / "data", ec);
}

// The tracker folders to score: the folder itself (<tracker>/data/...), or
// each one in it (trackers/<benchmark>/<tracker>/data/...), by name.
std::vector<fs::path> TrackerFolders(const fs::path& folder)
{
    // The folder itself wins: when it holds data/, the folders inside it are not looked at as
    // trackers.
    if (IsTrackerFolder(folder)) return {folder};
    std::vector<fs::path> trackers;
    std::error_code ec;
    // A folder that cannot be opened gives no entries here, and the empty list is reported by
    // RunBenchmarkScore.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (IsTrackerFolder(entry.path())) trackers.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting keeps the order of the tables the same from run to
    // run, and also which tracker comes first and so gives the benchmark hint.
    std::sort(trackers.begin(), trackers.end());
    return trackers;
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
    // The picture may leave sequences out. With 3 left out, a second line says so, indented to
    // stand under the path.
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
    // The run keeps its results by class, as <outputDir>/<class>/<sequence>.txt, while the tracker
    // folder holds one file per sequence for the scored class alone.
    const fs::path produced = fs::path(job.outputDir) / className / (job.sequence.name + ".txt");
    std::string text;
    std::error_code ec;
    if (fs::exists(produced, ec)) {
        // A file that exists but cannot be read is an error. Treating it as empty would pass off a
        // lost result as a sequence without detections.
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
            // With three sequences of which only the second lacks its file, with ends at 2 and
            // missing names the second, so the check fails. When all three lack it, with stays 0
            // and the run goes on unscored.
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
    // sysconf returns -1 when it cannot tell the number of cores; one job at a time is then used.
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
        // A sequence without dumps gets a warning and adds nothing to the total printed at the
        // end.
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
    // Used both after the runs and just before the commit. The caller returns its result at once,
    // so the gathered outputs are never committed.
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
    // The same class name is used for every sequence; it is the folder that CollectResults looks
    // for in each run's output.
    const std::string className = ClassName(options.input.label);
    std::vector<std::pair<std::string, EvalReport>> parts;
    for (const SequenceJob& job : jobs) {
        Status collected = CollectResults(job, className, trackerDir / "data", outputs);
        if (!collected.ok()) return collected;
        // Parts are added in the order of jobs. RunBenchmarkReplay later pairs jobs[k] with the
        // report's sequences[k], so this order must be kept.
        parts.emplace_back(job.jsonPath, EvalReport());
        // The pointer into parts is used up before the next emplace_back, which may move the
        // elements.
        Status read = ReadEvalJson(job.jsonPath, &parts.back().second);
        if (!read.ok()) return read;
    }
    // Mixed parts are not allowed here, whereas RunCombine leaves that to options.allowMixed.
    return MergeEvalReports(parts, false, report);
}

}  // namespace

// Handles the sequences in the benchmark's order and stops at the first failure. The report and
// the warnings then keep what was added so far, so a caller must not use the report after an
// error.
Status ScoreTrackerFolder(const Benchmark& benchmark, const std::string& trackerDir,
                          const ScoreRequest& settings, EvalReport* report,
                          std::vector<std::string>* warnings, const ScoredSequence& each)
{
    for (const BenchmarkSequence& s : benchmark.sequences) {
        // A fresh copy for each sequence, so that its paths and names never carry over to the
        // next; the settings themselves stay unchanged.
        ScoreRequest request = settings;
        request.resultPath = (fs::path(trackerDir) / "data" / (s.name + ".txt")).string();
        request.gtPath = GroundTruthOf(s);
        request.names = {benchmark.name, s.name};
        std::error_code ec;
        const fs::path seqInfo = fs::path(s.directory) / "seqinfo.ini";
        // seqinfo.ini is optional here: an empty path stands for a sequence without one. The
        // ground truth and the result file are both required.
        request.seqInfoPath = fs::exists(seqInfo, ec) ? seqInfo.string() : std::string();
        // Both files are checked before scoring, so that the error can name the sequence and not
        // just a file that would not open.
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
        // Added before the report is built, so that the caller can still print them when a later
        // step fails.
        warnings->insert(warnings->end(), outcome.warnings.begin(), outcome.warnings.end());
        // The report must hold the sequence before each is called: the callback of
        // RunBenchmarkScore attaches events to the last sequence in the report.
        Status reported = ScoredFileReport(request, outcome, s.name, report);
        if (reported.ok() && each) reported = each(s, outcome);
        if (!reported.ok()) return reported;
    }
    report->tracker = FolderName(trackerDir).filename().string();
    return Status::Ok();
}

// Replays every selected sequence in its own job, then gathers the results into the tracker
// folder. Everything that can be refused from the options and the ground truth is refused before
// the first job starts. What the jobs wrote under sequences/ stays in place when a later step
// fails.
int RunBenchmarkReplay(const ReplayOptions& options)
{
    Benchmark benchmark;
    // No hint is given: unlike scoring, a replay has no existing tracker folder whose parent could
    // name the benchmark.
    Status loaded = LoadSelectedBenchmark(options, "", &benchmark);
    if (!loaded.ok()) return Failed(loaded);
    bool scored = false;
    Status presence = GroundTruthPresence(benchmark, &scored);
    if (!presence.ok()) return Failed(presence);
    // Refused before any replay, since events and the report page show errors against the ground
    // truth.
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
        // For output folder "out", tracker "mine" and sequence "s1", the run writes in
        // out/mine/sequences/s1/, with s1.json, s1.out.txt and s1.err.txt there. The collected
        // result goes to out/mine/data/s1.txt.
        job.outputDir = (sequencesDir / s.name).string();
        job.jsonPath = (fs::path(job.outputDir) / (s.name + ".json")).string();
        job.stdoutPath = (fs::path(job.outputDir) / (s.name + ".out.txt")).string();
        job.stderrPath = (fs::path(job.outputDir) / (s.name + ".err.txt")).string();
        jobs.push_back(job);
    }
    // Zero jobs, or fewer, means one per online core.
    const int parallel = options.jobs > 0 ? options.jobs : DefaultJobs();
    SequenceRunsOutcome outcome;
    Status ran = RunSequenceJobs(options, parallel, &jobs, &outcome);
    // The signal is tested before ran, so that a stopped run is reported as interrupted and not by
    // an error the stop may have caused.
    if (StopSignal() != 0) return Interrupted(outcome, jobs, sequencesDir);
    if (!ran.ok()) return Failed(ran);
    bool failed = false;
    // All failed sequences are listed before returning, so that one run shows every failure and
    // where its output is.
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
    const std::string heading =
        "metrics of " + options.tracker + " on " + benchmark.name + ThresholdNote(options);
    std::vector<std::string> lines;
    // The overview is drawn from the scores, so a run without ground truth has none.
    if (gathered.ok() && scored) {
        const fs::path overview = trackerDir / (benchmark.name + ".overview.svg");
        gathered = AddOverview(overview.string(), heading, report, &outputs, &lines);
    }
    RunPage page{{},
                 (trackerDir / "report.html").string(),
                 "veduz-replay: " + options.tracker + " on " + benchmark.name};
    // Stops at the first failure and stays within both lists. It must follow GatherSequences,
    // which fills the report's sequences that the events are attached to.
    for (std::size_t k = 0; gathered.ok() && k < jobs.size() && k < report.sequences.size(); ++k) {
        gathered = AddReplayedSequence(options.reporting, options.input, jobs[k].sequence,
                                       jobs[k].outputDir, options.dump, page.path,
                                       &report.sequences[k], &page.sequences);
    }
    if (!gathered.ok()) return Failed(gathered);
    // Tested again, since a signal may have come while the results were gathered. This is the last
    // point at which stopping leaves the tracker folder unchanged.
    if (StopSignal() != 0) return Interrupted(outcome, jobs, sequencesDir);
    Status committed = Commit(options, trackerDir.string(), page, &report, &outputs);
    if (!committed.ok()) return Failed(committed);
    std::printf("%s: %zu %s replayed, results in %s\n", benchmark.name.c_str(), jobs.size(),
                jobs.size() == 1 ? "sequence" : "sequences",
                (trackerDir / "data").string().c_str());
    PrintSequenceWarnings(jobs, options.dump, sequencesDir);
    // Without ground truth there are no figures to show, though the files have been written and
    // the run counts as done.
    if (!scored) return 0;
    std::printf("\n");
    PrintTableAndLines(heading, report, lines);
    PrintReportFiles(options, page);
    return 0;
}

// Scores one tracker folder, or every tracker in a folder of them, on the same benchmark. All
// trackers share one RunOutputs, so an error in the last tracker also keeps the files of the first
// from being committed.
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
    // One file cannot hold several trackers, so this is refused before any scoring. The code below
    // relies on it when it writes only the first report.
    if (trackers.size() > 1 && (!options.jsonPath.empty() || !options.csvPath.empty())) {
        return Failed(Status::At(given.string(), 0,
                                 "holds " + std::to_string(trackers.size()) +
                                     " trackers: --json and --csv hold one tracker's figures; "
                                     "give one tracker folder (or --trackeval-files for the "
                                     "files of each)"));
    }
    if (trackers.size() > 1 && options.reporting.Wanted()) {
        return Failed(Status::At(given.string(), 0,
                                 "holds " + std::to_string(trackers.size()) +
                                     " trackers: --events and --report show one tracker's "
                                     "errors; give one tracker folder"));
    }
    // trackers/<benchmark>/<tracker>: the folder above a tracker names the benchmark.
    const std::string hint = FolderName(trackers.front()).parent_path().filename().string();
    Benchmark benchmark;
    Status loaded = LoadSelectedBenchmark(options, hint, &benchmark);
    if (!loaded.ok()) return Failed(loaded);
    // Holds what is the same for every sequence; ScoreTrackerFolder adds the paths and the names
    // on its own copies.
    ScoreRequest settings;
    settings.format = options.input.gtFormat;
    settings.preprocess = options.input.preprocess;
    settings.threshold = options.input.threshold;
    settings.label = options.input.label;
    // With -o, each sequence's pictures and the overview; of several
    // trackers, each in a folder of its own there.
    const bool pictures = Given(options, "-o");
    // Every tracker's files appear together, or none.
    RunOutputs outputs;
    std::vector<EvalReport> reports(trackers.size());
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> lines(trackers.size());
    // The title names the first tracker only, which is enough because a page for several trackers
    // was refused above.
    RunPage page{{},
                 (fs::path(options.outputDir) / "report.html").string(),
                 "veduz-replay --score: " + FolderName(trackers.front()).filename().string() +
                     " on " + benchmark.name};
    for (std::size_t k = 0; k < trackers.size(); ++k) {
        const std::string name = FolderName(trackers[k]).filename().string();
        headings.push_back("metrics of " + name + " on " + benchmark.name + ThresholdNote(options));
        // A single tracker's pictures go straight into the output folder. With two or more, a
        // tracker "mine" gets a folder of its own, so that equally named sequence files do not
        // collide.
        const std::string dir = trackers.size() == 1
                                    ? options.outputDir
                                    : (fs::path(options.outputDir) / SafeName(name)).string();
        // Called by ScoreTrackerFolder once a sequence is in the report, which is why
        // sequences.back() is the sequence just scored. An error returned here ends the scoring of
        // all trackers.
        const auto draw = [&](const BenchmarkSequence& s, const ScoreOutcome& outcome) {
            // Checked once per sequence, so a stop takes effect without waiting for the remaining
            // ones. The error leads to a return before the commit, which makes its message true.
            if (StopSignal() != 0) {
                return Status::Error(std::string("interrupted by ") + StopSignalName(StopSignal()) +
                                     "; nothing was written");
            }
            Status added = AddScoredSequence(options.reporting, s.directory, outcome, page.path,
                                             &reports[k].sequences.back(), &page.sequences);
            // WriteScorePictures lists the pictures it made here. The list is not used, since one
            // line with a <sequence> pattern names them all.
            std::vector<WrittenPicture> written;
            if (!added.ok() || !pictures) return added;
            return WriteScorePictures(dir, s.name, outcome, settings.label, &outputs, &written);
        };
        reports[k].threshold = settings.threshold;
        std::vector<std::string> warnings;
        Status scored = ScoreTrackerFolder(benchmark, trackers[k].string(), settings, &reports[k],
                                           &warnings, draw);
        // Printed before the status is tested, so that the warnings of sequences already scored
        // are seen even when a later one fails.
        PrintWarnings(warnings);
        if (!scored.ok()) return Failed(scored);
        reports[k].commandLine = options.commandLine;
        if (options.trackEvalFiles)
            scored = WriteTrackEvalFiles(reports[k], trackers[k].string(), &outputs);
        if (scored.ok() && pictures) {
            const fs::path overview = fs::path(dir) / (benchmark.name + ".overview.svg");
            scored =
                AddOverview(overview.string(), headings.back(), reports[k], &outputs, &lines[k]);
            lines[k].push_back("pictures  " + dir + "/<sequence>.timeline.svg, .hota.svg");
        }
        if (!scored.ok()) return Failed(scored);
    }
    // Only the first report is written. With several trackers, --json, --csv, --events and
    // --report have all been refused, so no figures of the others are lost.
    Status written =
        WriteResultFiles(options.reporting, reports.front(), options.jsonPath, options.csvPath,
                         page.sequences, page.title, page.path, &outputs);
    // One commit for all trackers, and the tables follow only when it has succeeded.
    if (written.ok()) written = outputs.Commit();
    if (!written.ok()) return Failed(written);
    for (std::size_t k = 0; k < trackers.size(); ++k) {
        if (k > 0) std::printf("\n");
        PrintTableAndLines(headings[k], reports[k], lines[k]);
    }
    PrintReportFiles(options, page);
    return 0;
}

// Merges result files without scoring anything again. All files are read and checked before
// anything is written.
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
    // Runs after the merge and can still reject it; the merged report is used only when both
    // succeed.
    if (merged.ok()) merged = CheckDistinctGroundTruths(parts);
    if (!merged.ok()) return Failed(merged);
    for (const std::string& path : options.combineFiles) {
        Status added = AddInput(path, &report);
        if (!added.ok()) return Failed(added);
    }
    RunOutputs outputs;
    // There is no tracker folder and no page in a merge, so both are passed empty.
    Status committed = Commit(options, "", RunPage(), &report, &outputs);
    if (!committed.ok()) return Failed(committed);
    PrintTable("combined metrics of " + std::to_string(options.combineFiles.size()) +
                   (options.combineFiles.size() == 1 ? " result file" : " result files"),
               report);
    return 0;
}

}  // namespace veduz_tools
