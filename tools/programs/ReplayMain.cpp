// veduz-replay: replays detections through libVeDuz.so, writes the tracks as
// MOTChallenge result files and a timeline, and scores them when there is
// ground truth. See kReplayUsage.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "MotDumpFormat.h"
#include "common/AtomicFile.h"
#include "common/ProgressBar.h"
#include "common/RunOutputs.h"
#include "common/SafeName.h"
#include "common/StopSignals.h"
#include "common/ToolVersion.h"
#include "host/LibraryLoader.h"
#include "mot/BenchmarkLayout.h"
#include "pictures/TrackTimeline.h"
#include "replay/BenchmarkMode.h"
#include "replay/BenchmarkReports.h"
#include "replay/DumpCollector.h"
#include "replay/EvalFiles.h"
#include "replay/ReplayInput.h"
#include "replay/ReplayOptions.h"
#include "replay/ReplayRunner.h"
#include "replay/ReplaySummary.h"
#include "replay/ReportFiles.h"
#include "replay/RunPictures.h"
#include "replay/ScoreMode.h"

namespace fs = std::filesystem;
using namespace veduz_tools;

namespace {

// Replays detections through the library or scores results that exist already, and turns the
// outcome into an exit status. main parses the options, starts catching stop signals and picks one
// mode; a scene or a single sequence goes to RunReplayTool, a single result file to RunScore. Both
// stage their files in a RunOutputs and commit them together before printing the summary, so a
// failure on the way returns without a commit. In a replay the library is configured before it
// runs, and its log and trace are closed before anything is renamed.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr char kDumpDirectory[] = MOT_DUMP_DIRECTORY;
constexpr std::size_t kDumpPixelCapacity = MOT_DUMP_PIXEL_BYTES;
constexpr char kCameraTraceTag[] = "0x400";

// Returns the exit status so that a caller can report and leave in one statement, "return
// Failed(status);".
int Failed(const Status& status)
{
    std::fprintf(stderr, "veduz-replay: %s\n", status.message().c_str());
    return kExitFailed;
}

// Where the events and the report went, when asked for.
void PrintReportFiles(const ReportRequest& reporting, const std::string& reportPath)
{
    if (!reporting.Wanted()) return;
    std::printf("\n");
    if (!reporting.eventsPath.empty()) std::printf("events    %s\n", reporting.eventsPath.c_str());
    if (reporting.report) std::printf("report    %s\n", reportPath.c_str());
}

int UsageError(const Status& status)
{
    std::fprintf(stderr, "veduz-replay: %s\n(veduz-replay --help for the options)\n",
                 status.message().c_str());
    return kExitUsage;
}

// The order of the tests decides: combining wins over scoring, and scoring over the kind of input
// folder, because a scoring run may name an input path as well. An empty path with none of these
// means the scene. A result path that does not exist is no directory, so it counts as ScoreFile
// and fails when it is read.
ReplayMode ModeOf(const ReplayOptions& options)
{
    std::error_code ec;
    if (options.combine) return ReplayMode::Combine;
    if (!options.scoreResult.empty()) {
        return fs::is_directory(options.scoreResult, ec) ? ReplayMode::ScoreFolder
                                                         : ReplayMode::ScoreFile;
    }
    if (IsBenchmarkFolder(options.input.path)) return ReplayMode::Benchmark;
    return options.input.path.empty() ? ReplayMode::Scene : ReplayMode::Sequence;
}

// Scores one result file without loading the library. The ground truth comes from --gt or from the
// sequence directory; the report, the pictures and the TrackEval files are then added to the same
// outputs and committed together.
int RunScore(const ReplayOptions& options)
{
    std::error_code ec;
    if (!options.input.path.empty() && !fs::exists(options.input.path, ec)) {
        return Failed(Status::At(options.input.path, 0, "no such file or directory"));
    }
    ScoreRequest request;
    request.resultPath = options.scoreResult;
    request.format = options.input.gtFormat;
    request.preprocess = options.input.preprocess;
    request.threshold = options.input.threshold;
    request.label = options.input.label;
    request.gtPath = options.input.gtPath;
    request.names = SequenceFolderNames(options.input.path);
    if (!options.input.path.empty() && fs::is_directory(options.input.path, ec)) {
        const fs::path dir(options.input.path);
        // A ground truth given by hand wins over the directory's own gt/gt.txt. The directory is
        // still used for seqinfo.ini, so "--gt other.txt" with a sequence directory takes
        // something from both.
        if (request.gtPath.empty()) request.gtPath = (dir / "gt" / "gt.txt").string();
        if (fs::exists(dir / "seqinfo.ini", ec))
            request.seqInfoPath = (dir / "seqinfo.ini").string();
    }
    // Reached without a ground truth when no input path was given or when the path is a file, not
    // a directory. This counts as a bad command line, hence status 2 instead of 1.
    if (request.gtPath.empty()) {
        std::fprintf(stderr, "veduz-replay: --score needs --gt FILE or a sequence directory\n");
        return kExitUsage;
    }
    ScoreOutcome outcome;
    Status scored = ScoreResultFile(request, &outcome);
    if (!scored.ok()) return Failed(scored);
    PrintWarnings(outcome.warnings);
    EvalReport report;
    report.commandLine = options.commandLine;
    report.threshold = request.threshold;
    RunOutputs outputs;
    report.tracker = fs::path(TrackerFolderOf(request.resultPath)).filename().string();
    std::vector<WrittenPicture> pictures;
    Status saved = ScoredFileReport(request, outcome, options.sequenceName, &report);
    const ReportRequest& reporting = options.reporting;
    // The sequence list can still be empty if ScoredFileReport failed, so the name is guarded
    // here. The later calls of back() need no guard of their own, as they run only while saved is
    // ok.
    const std::string name = report.sequences.empty() ? "" : report.sequences.back().name;
    const std::string reportPath =
        (fs::path(options.outputDir) / (SafeName(name) + ".report.html")).string();
    // With -o, the sequence's pictures as a replay draws them.
    if (saved.ok() && Given(options, "-o")) {
        // Given asks whether -o was typed. outputDir cannot answer that, since the report path
        // above is built from it with or without the option.
        saved = WriteScorePictures(options.outputDir, report.sequences.back().name, outcome,
                                   request.label, &outputs, &pictures);
    }
    std::vector<ReportSequence> pages;
    if (saved.ok() && reporting.report) saved = outputs.CreateDirectory(options.outputDir);
    if (saved.ok()) {
        // The sequence folder that gave seqinfo.ini holds the images.
        const std::string sequenceDir =
            request.seqInfoPath.empty() ? "" : fs::path(request.seqInfoPath).parent_path().string();
        // An empty sequenceDir stands for "no images known": without a seqinfo.ini found in the
        // input directory there is no folder to take them from.
        saved = AddScoredSequence(reporting, sequenceDir, outcome, reportPath,
                                  &report.sequences.back(), &pages);
    }
    if (saved.ok()) {
        saved = WriteResultFiles(reporting, report, options.jsonPath, options.csvPath, pages,
                                 "veduz-replay --score: " + name, reportPath, &outputs);
    }
    if (saved.ok() && options.trackEvalFiles)
        saved = WriteTrackEvalFiles(report, TrackerFolderOf(request.resultPath), &outputs);
    // Committed before the first line goes to stdout, so the table and the paths are printed only
    // for files that are in place.
    if (saved.ok()) saved = outputs.Commit();
    if (!saved.ok()) return Failed(saved);
    std::printf("%s against %s (%s, %d frames, IoU >= %g)\n\n", request.resultPath.c_str(),
                request.gtPath.c_str(), GroundTruthFormatName(outcome.format), outcome.frames,
                request.threshold);
    std::fputs(FormatMetricsTable({{outcome.scored.className, outcome.scored.metrics}}).c_str(),
               stdout);
    if (!pictures.empty()) {
        // Relies on WriteScorePictures adding the timeline first and the HOTA curve second. The
        // list is filled only when -o was given.
        std::printf("\ntimeline  %s\nhota      %s\n", pictures[0].path.c_str(),
                    pictures[1].path.c_str());
    }
    PrintReportFiles(reporting, reportPath);
    return 0;
}

// Where the library writes a file during the run, and the name it gets.
struct LibraryFile {
    // The library opens partial, while messages name path, the name the user asked for. The commit
    // gives the file that name.
    std::string partial;
    std::string path;
};

// Properties, log file and trace file of the run; before the library's first
// call, since it reads its switches once.
Status ConfigureLibrary(const ReplayOptions& options, const LibraryFile& log,
                        const LibraryFile& trace, const VeDuzLibrary& library)
{
    // Without host controls there is no way to pass a property on, so asking for one is an error
    // and not silently ignored. With none asked for, there is nothing to set up.
    if (!library.HasHostControls()) {
        if (options.properties.empty()) return Status::Ok();
        return Status::Error("the library has no host stand-in; set its properties on the device");
    }
    // The log is opened before the first property is set. Stderr logging is then switched off,
    // since the progress bar is drawn on that same stream.
    if (library.setLogFile(log.partial.c_str()) != 0)
        return Status::At(log.path, 0, "cannot write the log");
    library.setLogStderr(0);
    for (const auto& property : options.properties) {
        if (library.setProperty(property.first.c_str(), property.second.c_str()) != 0) {
            return Status::Error("property refused: " + property.first + "=" + property.second);
        }
    }
    if (options.systrace) {
        // Set after the user's own properties, so with systrace on this value replaces one they
        // gave for the same key.
        library.setProperty("debug.atrace.tags.enableflags", kCameraTraceTag);
        if (library.setTraceFile(trace.partial.c_str()) != 0) {
            return Status::At(trace.path, 0, "cannot write the trace");
        }
    }
    return Status::Ok();
}

// Closes the log and trace files so that they can be renamed into place.
void ReleaseLibraryFiles(const VeDuzLibrary& library)
{
    // A null name closes the file. RunReplayTool calls this right after the replay, before any of
    // the paths that read the log's size, abandon the outputs or commit them.
    if (!library.HasHostControls()) return;
    library.setLogFile(nullptr);
    library.setTraceFile(nullptr);
}

// Builds the file names the collector is told to expect, one per frame and counted from 1. Frame
// 12 with a tag of 400 gives "00_12_400.bin"; the tag comes from ReplayFrameTag, so it depends on
// the frame rate too. A length of 0 gives an empty list.
std::vector<std::string> DumpNames(const ReplayInput& input)
{
    std::vector<std::string> names;
    for (int frame = 1; frame <= input.info.length; ++frame) {
        names.push_back("00_" + std::to_string(frame) + "_" +
                        std::to_string(ReplayFrameTag(frame, input.info.frameRate)) + ".bin");
    }
    return names;
}

// The library refuses to dump a frame whose pixels do not fit the dump.
void WarnIfTooLargeToDump(const ReplayInput& input)
{
    // A 4:2:0 image takes one and a half bytes per pixel: 640x480 needs 307,200 * 3 / 2 = 460,800.
    // The sides are widened before they are multiplied, because 20000x40000 times 3 is
    // 2,400,000,000, more than a 32-bit int holds. Multiplying before halving keeps the division
    // from rounding too early.
    const uint64_t pixels =
        static_cast<uint64_t>(input.info.width) * static_cast<uint64_t>(input.info.height) * 3 / 2;
    if (pixels <= kDumpPixelCapacity) return;
    std::fprintf(
        stderr,
        "veduz-replay: warning: %dx%d frames hold %llu bytes of pixels, more than the %zu a dump "
        "can take; the library will dump no frame\n",
        input.info.width, input.info.height, static_cast<unsigned long long>(pixels),
        kDumpPixelCapacity);
}

using MetricRows = std::vector<std::pair<std::string, MotMetrics>>;

// Carries the final paths from the writing steps to PrintReport. An empty hotaCurve means that
// nothing was scored; stagedDumpIndex is the one path that is valid before the commit and not
// after it.
struct WrittenFiles {
    std::vector<std::string> results;
    std::string timeline;
    std::string hotaCurve;  // when scored
    std::string dumpIndex;
    std::string stagedDumpIndex;  // until the run commits; empty when no frame was dumped
    long framesDumped = 0;
    int lanesLeftOut = 0;
    std::string report;  // with --report
};

// Results per tracked class that went in or came out, then the timeline;
// all as part of the run's outputs.
Status WriteOutputs(const ReplayOptions& options, const ReplayInput& input, const ReplayRun& run,
                    const MetricRows& metrics, RunOutputs* outputs, WrittenFiles* written)
{
    const fs::path dir(options.outputDir);
    std::vector<TimelineLane> lanes;
    for (int label = 1; label < kClassSlots; ++label) {
        // A class is passed over only when nothing went in and nothing came out. One with
        // detections but no tracks still gets its result file, with no rows, so that the absence
        // of tracks can be seen. Slot 0 is outside the loop.
        if (run.detections[label] == 0 && run.results[label].empty()) continue;
        const std::string path = (dir / ClassName(label) / (input.fileName + ".txt")).string();
        Status status = WriteResultFile(path, run.results[label], outputs);
        if (!status.ok()) return status;
        written->results.push_back(path);
        const auto classLanes = BuildTimelineLanes(label, run.results[label]);
        // The lanes of all classes go into one list in label order, since the run has a single
        // timeline and not one per class.
        lanes.insert(lanes.end(), classLanes.begin(), classLanes.end());
    }
    WrittenPicture timeline;
    Status status = WriteTimeline(options.outputDir, input.fileName, input.info.name,
                                  input.info.length, lanes, outputs, &timeline);
    written->timeline = timeline.path;
    written->lanesLeftOut = timeline.left;
    // Without metrics there is no curve to draw; hotaCurve stays empty, and PrintReport then
    // leaves out its line.
    if (!status.ok() || metrics.empty()) return status;
    WrittenPicture curve;
    status = WriteHotaCurve(options.outputDir, input.fileName, input.info.name, metrics, outputs,
                            &curve);
    written->hotaCurve = curve.path;
    return status;
}

// Called after the commit, so the paths it prints are final names. The metrics block appears only
// when there are rows, and WithAllRow adds the combined row for the printed table alone; the files
// are written from the rows without it.
void PrintReport(const ReplayInput& input, const ReplayRun& run, const VeDuzLibrary& library,
                 const ReplayOptions& options, const MetricRows& metrics,
                 const WrittenFiles& written, const std::string& logPath)
{
    std::fputs(FormatSummary(input, run, library.LoadedPath()).c_str(), stdout);
    if (!metrics.empty()) {
        // An empty gtPath beside metrics means that the ground truth came with the scene and not
        // from a file.
        const std::string source = input.gtPath.empty() ? "the scene's own" : input.gtPath;
        std::printf("\nmetrics against %s ground truth (%s, IoU >= %g)\n", source.c_str(),
                    GroundTruthFormatName(input.gtFormat), input.threshold);
        std::fputs(FormatMetricsTable(WithAllRow(metrics)).c_str(), stdout);
    }
    std::printf("\n");
    for (const std::string& path : written.results) std::printf("results   %s\n", path.c_str());
    std::printf("timeline  %s\n", written.timeline.c_str());
    if (written.lanesLeftOut > 0) {
        std::printf("          (the longest tracks only: %d shorter ones left out)\n",
                    written.lanesLeftOut);
    }
    if (!written.hotaCurve.empty()) std::printf("hota      %s\n", written.hotaCurve.c_str());
    if (library.HasHostControls()) std::printf("log       %s\n", logPath.c_str());
    if (options.systrace) std::printf("trace     %s\n", options.tracePath.c_str());
    if (options.dump) {
        if (written.framesDumped > 0) {
            std::printf("dumps     %s (%ld frames)\n", written.dumpIndex.c_str(),
                        written.framesDumped);
        } else {
            std::printf("dumps     none (no frame was dumped; see the log)\n");
        }
    }
    if (!options.reporting.eventsPath.empty())
        std::printf("events    %s\n", options.reporting.eventsPath.c_str());
    if (options.reporting.report) std::printf("report    %s\n", written.report.c_str());
}

// The run's JSON and CSV, events and report, when asked for, among its
// other outputs.
Status WriteReplayResultFiles(const ReplayOptions& options, const ReplayInput& input,
                              const ReplayRun& run, const std::vector<ScoredClass>& scored,
                              const VeDuzLibrary& library, const WrittenFiles& written,
                              RunOutputs* outputs)
{
    const ReportRequest& reporting = options.reporting;
    // Any one of the requests is enough to build the report data, because the JSON, CSV, TrackEval
    // files, events and HTML page are all written from the same EvalReport.
    if (options.jsonPath.empty() && options.csvPath.empty() && !options.trackEvalFiles &&
        !reporting.Wanted())
        return Status::Ok();
    EvalReport report;
    report.commandLine = options.commandLine;
    report.threshold = input.threshold;
    report.libraryPath = library.LoadedPath();
    report.libraryVersion = run.version;
    // The run is one sequence, so a single entry is added and the steps below fill it in turn
    // through back().
    report.sequences.emplace_back();
    Status status = ReplaySequenceResult(input, run, scored, &report.sequences.back());
    if (status.ok() && reporting.Wanted()) AttachEvents(scored, &report.sequences.back());
    if (status.ok()) status = AddReplayInputs(options.input, input, report.libraryPath, &report);
    // Holds one page with --report and none without. &pages[0] below is valid only under that same
    // condition.
    std::vector<ReportSequence> pages(reporting.report ? 1 : 0);
    if (status.ok() && reporting.report) {
        std::error_code ec;
        const std::string sequenceDir =
            fs::is_directory(options.input.path, ec) ? options.input.path : std::string();
        // Gets the staged index because the dumps reach their final folder only at the commit,
        // which is still to come. The report's own path is the final one.
        status = ReplayReportSequence(input, run, scored, sequenceDir, written.stagedDumpIndex,
                                      written.report, reporting.embedImages, &pages[0]);
    }
    if (status.ok()) {
        status = WriteResultFiles(reporting, report, options.jsonPath, options.csvPath, pages,
                                  "veduz-replay: " + input.info.name, written.report, outputs);
    }
    if (status.ok() && options.trackEvalFiles)
        status = WriteTrackEvalFiles(report, options.outputDir, outputs);
    return status;
}

// Stopped by a signal before the outputs were put in place: none of them
// is, the log included; the dump directory is put back as it was.
int Interrupted(RunOutputs* outputs)
{
    // The outputs are given up before the message claims it. The status returned here matters only
    // until main reaches EndIfStopped, which ends the tool by the signal.
    outputs->Abandon();
    std::fprintf(stderr, "veduz-replay: interrupted by %s; nothing was written\n",
                 StopSignalName(StopSignal()));
    return kExitFailed;
}

// Takes a copy of the options because it fills in tracePath. The cheap checks come first: input,
// ground truth, library and file names are settled before a directory is created, and the long
// replay runs only after the outputs could be opened.
int RunReplayTool(ReplayOptions options)
{
    ReplayInput input;
    Status loaded = LoadReplayInput(options.input, &input);
    if (!loaded.ok()) return Failed(loaded);
    if (!options.sequenceName.empty()) {
        // The displayed name and the file name change together; the second is what the log, trace,
        // results and report are named after.
        input.info.name = options.sequenceName;
        input.fileName = SafeName(input.info.name);
    }
    if (!options.writeScene.empty()) {
        Status written = WriteSceneDirectory(*input.scene, options.writeScene);
        if (!written.ok()) return Failed(written);
    }
    // Tested before the library is loaded, so a run that could not be scored is refused at once
    // and not after a full replay.
    if (options.reporting.Wanted() && !input.hasGroundTruth) {
        return Failed(Status::Error(
            "--events and --report need a ground truth to score against (the sequence's "
            "gt/gt.txt or --gt FILE)"));
    }
    VeDuzLibrary library;
    Status opened = library.Load(options.library);
    if (!opened.ok()) return Failed(opened);

    const fs::path dir(options.outputDir);
    const std::string logPath =
        options.logPath.empty() ? (dir / (input.fileName + ".log")).string() : options.logPath;
    // Filled in even without systrace, as the name check below goes over both paths.
    if (options.tracePath.empty()) options.tracePath = (dir / (input.fileName + ".trace")).string();
    // Two open files on one path would overwrite each other. SameFile is asked instead of
    // comparing the strings, since different spellings can lead to one file.
    if (options.systrace && RunOutputs::SameFile(logPath, options.tracePath)) {
        return Failed(Status::At(logPath, 0, "is given as both the log and the trace"));
    }
    for (const std::string& path : {logPath, options.tracePath}) {
        Status named = RunOutputs::CheckFileName(path);
        if (!named.ok()) return Failed(named);
    }
    RunOutputs outputs;
    Status made = outputs.CreateDirectory(options.outputDir);
    if (!made.ok()) return Failed(made);
    std::string logPartial, tracePartial;
    // Without host controls logPartial stays empty; the failure branch further down uses that to
    // tell that there is no log to keep.
    if (library.HasHostControls() && !outputs.Begin(logPath, &logPartial).ok())
        return Failed(Status::At(logPath, 0, "cannot write the log"));
    if (options.systrace && !outputs.Begin(options.tracePath, &tracePartial).ok())
        return Failed(Status::At(options.tracePath, 0, "cannot write the trace"));
    Status configured = ConfigureLibrary(options, {logPartial, logPath},
                                         {tracePartial, options.tracePath}, library);
    if (!configured.ok()) return Failed(configured);

    DumpCollector dumps;
    bool collecting = false;
    if (options.dump) {
        WarnIfTooLargeToDump(input);
        // Without a dump directory the run still tracks; the library logs each dump it cannot
        // write.
        Status prepared = dumps.Prepare(kDumpDirectory, DumpNames(input));
        // Stopped while waiting for its turn: the library must not dump into
        // a directory that another run holds, nor this run go on.
        if (StopSignal() != 0) return Interrupted(&outputs);
        // A directory that could not be prepared costs only the dumps: the run goes on with a
        // warning, and the collecting step after it is skipped.
        collecting = prepared.ok();
        if (!collecting) {
            std::fprintf(stderr, "veduz-replay: warning: %s; no dumps will be collected\n",
                         prepared.message().c_str());
        }
    }

    ProgressBar bar(stderr, options.progress);
    ReplayRun run;
    Status ran = RunReplay(
        library, input, [&bar](int done, int total) { bar.Update(done, total); }, &run);
    // Ends the bar before anything else is written to stderr, so that a message does not land in
    // the middle of its line.
    bar.Finish();
    ReleaseLibraryFiles(library);
    // Comes before the test of ran, so that a replay cut short by a signal is reported as
    // interrupted and not as a library failure.
    if (StopSignal() != 0) return Interrupted(&outputs);
    if (!ran.ok()) {
        // The log shows what the library made of the run, when it says anything.
        std::error_code ec;
        // file_size runs first and sets ec, which the last term then reads. No log, an empty one
        // or one whose size cannot be read all lead to the plain message, which points to no file.
        if (logPartial.empty() || fs::file_size(logPartial, ec) == 0 || ec) return Failed(ran);
        // Gives up the other outputs but keeps the log, since the message below sends the user to
        // it under its final name.
        outputs.Abandon({logPath});
        return Failed(Status::Error(ran.message() + " (the library's log: " + logPath + ")"));
    }

    const std::vector<ScoredClass> scored = ScoreReplay(input, run, options.input.label);
    const MetricRows metrics = MetricRowsOf(scored);
    WrittenFiles written;
    // Set whether or not --report was given; users of this path test reporting.report first.
    written.report = (dir / (input.fileName + ".report.html")).string();
    Status saved = WriteOutputs(options, input, run, metrics, &outputs, &written);
    if (saved.ok() && collecting) {
        // Gathered beside the folder and put in its place, the earlier set
        // going whole, only when the run commits.
        const fs::path folder = dir / "dumps";
        std::string staging;
        saved = outputs.BeginDirectory(folder.string(), &staging);
        if (saved.ok()) saved = dumps.Finish(staging, &written.framesDumped);
        written.dumpIndex = (folder / kDumpIndexName).string();
        // With no frame dumped the staged index stays empty, and the report page is built without
        // a pointer to dumps.
        if (written.framesDumped > 0)
            written.stagedDumpIndex = (fs::path(staging) / kDumpIndexName).string();
    }
    if (saved.ok())
        saved = WriteReplayResultFiles(options, input, run, scored, library, written, &outputs);
    // The last point at which a stop still undoes the run: the commit follows directly. It is
    // tested before saved, so a signal takes precedence over an error that came with it.
    if (StopSignal() != 0) return Interrupted(&outputs);
    if (saved.ok()) saved = outputs.Commit();
    if (!saved.ok()) return Failed(saved);
    PrintReport(input, run, library, options, metrics, written, logPath);
    return 0;
}

// Allocation failures and file-system exceptions end the tool with a
// message, never with an abort.
template <typename Tool>
int Guarded(const Tool& tool)
{
    // bad_alloc derives from std::exception, so its handler has to come first to be reached. Its
    // message is a fixed string, which needs no further memory to build.
    try {
        return tool();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "veduz-replay: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veduz-replay: %s\n", e.what());
    }
    return kExitFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    ReplayOptions options;
    Status parsed = ParseReplayOptions(argc, argv, &options);
    if (!parsed.ok()) return UsageError(parsed);
    // Help and version are answered before the signals are caught and before any path is looked
    // at, so they work whatever else is on the line, as long as it parses. Help wins when both are
    // given.
    if (options.help) {
        std::fputs(kReplayUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("veduz-replay %s\n", kToolsVersion);
        return 0;
    }
    // From here on a stop signal ends the tool where it can leave its
    // outputs as they were, and then by that signal.
    CatchStopSignals();
    const int status = Guarded([&options] {
        Status named =
            CheckEvalFileNames(options.jsonPath, options.csvPath, options.reporting.eventsPath);
        if (!named.ok()) return Failed(named);
        // Combining is exempt from this check, which concerns the input folder of a replay or a
        // score.
        if (!options.combine) {
            Status input = CheckNotSplitFolder(options.input.path);
            if (!input.ok()) return Failed(input);
        }
        // The mode has to be known first, since whether an option applies depends on it. A
        // misplaced option is a usage error with status 2, unlike the path failures above, which
        // give 1.
        const ReplayMode mode = ModeOf(options);
        Status applies = CheckOptionsApply(mode, options);
        if (!applies.ok()) return UsageError(applies);
        switch (mode) {
            case ReplayMode::Combine:
                return RunCombine(options);
            case ReplayMode::ScoreFolder:
                return RunBenchmarkScore(options);
            case ReplayMode::ScoreFile:
                return RunScore(options);
            case ReplayMode::Benchmark:
                return RunBenchmarkReplay(options);
            case ReplayMode::Scene:
            case ReplayMode::Sequence:
                // Both kinds leave the switch for the same call below; they differ only in what
                // LoadReplayInput makes of the input path.
                break;
        }
        return RunReplayTool(options);
    });
    // Placed after Guarded has returned, so the locals of the chosen mode, its RunOutputs among
    // them, are destroyed before a caught signal ends the process. Without a signal the call comes
    // back and the mode's own status is returned.
    EndIfStopped();
    return status;
}
