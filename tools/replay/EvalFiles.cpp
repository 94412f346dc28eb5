/*
 * Describes a finished replay or a scored result file as an EvalReport, then writes that report as
 * JSON, CSV and the official evaluator's text files for each class. AddReplayInputs and
 * ReplaySequenceResult cover a replay; ScoredFileReport fills in both the inputs and the sequence
 * for a result file. The writers take the report as const, so it has to be complete before they
 * run, and they pass each file on to the caller's RunOutputs. CheckEvalFileNames needs no report
 * and can refuse bad paths before any work starts.
 */
#include "replay/EvalFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/AtomicFile.h"
#include "common/KnownDigest.h"
#include "common/SafeName.h"
#include "eval/TrackEvalFiles.h"

namespace fs = std::filesystem;

namespace veduz_tools {

Status AddReplayInputs(const InputRequest& request, const ReplayInput& input,
                       const std::string& libraryPath, EvalReport* report)
{
    std::vector<std::string> files;
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so a path that cannot be examined
    // is listed as a plain file and left to AddInput. An empty path, meaning the built-in scene,
    // adds no detection file.
    if (!request.path.empty() && fs::is_directory(request.path, ec)) {
        const fs::path dir(request.path);
        files.push_back((dir / "seqinfo.ini").string());
        files.push_back((dir / "det" / "det.txt").string());
    } else if (!request.path.empty()) {
        files.push_back(request.path);
    }
    // This is the path the loader really read, so a sequence directory's own gt/gt.txt is recorded
    // even when the request named no ground truth.
    if (!input.gtPath.empty()) files.push_back(input.gtPath);
    for (const std::string& file : files) {
        Status added = AddInput(file, report);
        if (!added.ok()) return added;
    }
    if (libraryPath.empty()) return Status::Ok();
    // A benchmark run has checksummed the library for all its sequences.
    const char* known = std::getenv(kKnownDigestVariable);
    InputDigest library;
    library.path = libraryPath;
    // The ready-made digest counts only if KnownDigestOf accepts it for this very path; otherwise
    // the library goes through AddInput like the other files.
    if (known == nullptr || !KnownDigestOf(known, libraryPath, &library.sha256, &library.bytes))
        return AddInput(libraryPath, report);
    report->inputs.push_back(library);
    return Status::Ok();
}

// The result is built in a local and assigned at the end, so a failed ground truth record leaves
// *sequence untouched.
Status ReplaySequenceResult(const ReplayInput& input, const ReplayRun& run,
                            const std::vector<ScoredClass>& classes, SequenceResult* sequence)
{
    SequenceResult s;
    s.name = input.info.name;
    s.frames = input.info.length;
    s.hasGroundTruth = input.hasGroundTruth;
    for (const ScoredClass& c : classes) s.classes.push_back(ClassResult{c.className, c.metrics});
    s.hasLatency = true;
    s.latency = ComputeLatency(run.processMicros);
    // Counts the timings taken, not the sequence length in s.frames, because the latency figures
    // rest on these samples alone.
    s.latencyFrames = static_cast<int>(run.processMicros.size());
    const std::string format = GroundTruthFormatName(input.gtFormat);
    if (!input.hasGroundTruth) {
        s.groundTruth = GroundTruthRecord();
    } else if (input.gtPath.empty()) {
        s.groundTruth = GroundTruthRecord{"", "", format};  // the built-in scene's own
    } else {
        Status recorded = RecordGroundTruth(input.gtPath, format, &s.groundTruth);
        if (!recorded.ok()) return recorded;
    }
    *sequence = s;
    return Status::Ok();
}

// The sequence is appended before the input files are added, so an error from AddInput leaves a
// partly filled report that should not be written.
Status ScoredFileReport(const ScoreRequest& request, const ScoreOutcome& outcome,
                        const std::string& name, EvalReport* report)
{
    SequenceResult s;
    // stem() drops the last extension only: "out/seq-02.txt" becomes "seq-02", and "a.b.txt"
    // becomes "a.b".
    s.name = name.empty() ? fs::path(request.resultPath).stem().string() : name;
    s.frames = outcome.frames;
    s.hasGroundTruth = true;
    Status recorded =
        RecordGroundTruth(request.gtPath, GroundTruthFormatName(outcome.format), &s.groundTruth);
    if (!recorded.ok()) return recorded;
    s.classes.push_back(ClassResult{outcome.scored.className, outcome.scored.metrics});
    report->sequences.push_back(s);
    for (const std::string& file : {request.resultPath, request.gtPath, request.seqInfoPath}) {
        if (file.empty()) continue;
        Status added = AddInput(file, report);
        if (!added.ok()) return added;
    }
    return Status::Ok();
}

Status WriteTrackEvalFiles(const EvalReport& report, const std::string& folder, RunOutputs* outputs)
{
    // Rows by the official evaluator's class names, in order of first appearance.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, MotMetrics>>>> classes;
    for (const SequenceResult& s : report.sequences) {
        for (const ClassResult& c : s.classes) {
            // The name depends on the sequence as well as the class, so it has to be worked out
            // for each pair before grouping.
            const std::string name = OfficialClassName(s, c);
            auto found = std::find_if(classes.begin(), classes.end(),
                                      [&name](const auto& entry) { return entry.first == name; });
            // insert returns an iterator to the new entry, which keeps found valid even when the
            // vector reallocates.
            if (found == classes.end()) found = classes.insert(classes.end(), {name, {}});
            found->second.emplace_back(s.name, c.metrics);
        }
    }
    for (auto& entry : classes) {
        auto& rows = entry.second;
        // Rows go by sequence name, and rows of equal name keep their report order. Sorting comes
        // before parts is built, so the combined metrics and the detailed rows use the same order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<MotMetrics> parts;
        for (const auto& row : rows) parts.push_back(row.second);
        const MotMetrics combined = CombineMetrics(parts);
        const fs::path base = fs::path(folder) / SafeName(entry.first);
        Status written = WriteTextFile(base.string() + "_summary.txt",
                                       FormatTrackEvalSummary(combined), outputs);
        if (written.ok()) {
            written = WriteTextFile(base.string() + "_detailed.csv",
                                    FormatTrackEvalDetailed(rows, combined), outputs);
        }
        if (!written.ok()) return written;
    }
    return Status::Ok();
}

std::string TrackerFolderOf(const std::string& resultPath)
{
    // Made absolute first, so that a bare file name also has a parent folder. Normalising is
    // purely textual and does not resolve symlinks. "/r/T/data/s.txt" gives "/r/T", while
    // "/r/T/s.txt" gives "/r/T" as well.
    const fs::path folder = fs::absolute(resultPath).lexically_normal().parent_path();
    return (folder.filename() == "data" ? folder.parent_path() : folder).string();
}

Status CheckEvalFileNames(const std::string& jsonPath, const std::string& csvPath,
                          const std::string& eventsPath)
{
    const std::pair<const char*, const std::string*> files[] = {
        {"JSON", &jsonPath}, {"CSV", &csvPath}, {"events", &eventsPath}};
    for (const auto& file : files) {
        if (file.second->empty()) continue;
        Status named = RunOutputs::CheckFileName(*file.second);
        if (!named.ok()) return named;
    }
    // Compares each pair once: JSON with CSV, JSON with events, CSV with events. Pairs with an
    // empty path are skipped, since two files that were not asked for do not clash.
    for (std::size_t a = 0; a < 3; ++a) {
        for (std::size_t b = a + 1; b < 3; ++b) {
            const std::string& first = *files[a].second;
            if (first.empty() || files[b].second->empty()) continue;
            if (!RunOutputs::SameFile(first, *files[b].second)) continue;
            return Status::At(first, 0,
                              std::string("is given as both the ") + files[a].first + " and the " +
                                  files[b].first + " file");
        }
    }
    return Status::Ok();
}

// The CSV is attempted only after the JSON succeeded or was skipped; with both paths empty this is
// a successful no-op.
Status WriteEvalFiles(const EvalReport& report, const std::string& jsonPath,
                      const std::string& csvPath, RunOutputs* outputs)
{
    if (!jsonPath.empty()) {
        Status written = WriteTextFile(jsonPath, FormatEvalJson(report), outputs);
        if (!written.ok()) return written;
    }
    if (!csvPath.empty()) return WriteTextFile(csvPath, FormatEvalCsv(report), outputs);
    return Status::Ok();
}

}  // namespace veduz_tools
