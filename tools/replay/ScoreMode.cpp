/*
 * Scores tracks along two routes that meet in BuildEvalSequence and ScoreClass. ScoreResultFile
 * reads the files, settles the ground truth format, checks the rows and scores one class.
 * ScoreReplay takes a run's rows from memory, converts them with ResultRowsAsRead and scores one
 * or more classes. MetricRowsOf and WithAllRow then shape the scored classes into named metric
 * rows.
 */
#include "replay/ScoreMode.h"

#include <algorithm>
#include <cstdio>

#include "replay/ReplayInput.h"
#include "replay/ReplayRunner.h"
#include "replay/ReplaySummary.h"

namespace veduz_tools {

Status ScoreResultFile(const ScoreRequest& request, ScoreOutcome* outcome)
{
    SeqInfo& info = outcome->info;
    if (!request.seqInfoPath.empty()) {
        Status read = ReadSeqInfo(request.seqInfoPath, &info);
        if (!read.ok()) return read;
    }
    std::vector<MotRow>& gt = outcome->gt;
    Status gtRead =
        ReadMotFile(request.gtPath, MotReadOptions{MotFileKind::GroundTruth, false, 0}, &gt);
    if (!gtRead.ok()) return gtRead;
    std::vector<MotRow>& results = outcome->results;
    // Without a path the result list is scored with no rows read, but a named file that cannot be
    // read ends the scoring.
    if (!request.resultPath.empty()) {
        Status resultRead = ReadMotFile(request.resultPath,
                                        MotReadOptions{MotFileKind::Results, false, 0}, &results);
        if (!resultRead.ok()) return resultRead;
    }

    EvalSetup setup;
    // Resolved from the rows just read, so this has to follow the ground truth read and come
    // before the checks and the scoring, which both use the setup.
    setup.format = ResolveGroundTruthFormat(request.format, gt, request.names);
    setup.preprocess = request.preprocess;
    setup.label = request.label;
    setup.frames = info.length;
    // Keeps warnings of an earlier use of the same outcome from showing up again.
    outcome->warnings.clear();
    Status checked =
        CheckGroundTruthLayout(request.gtPath, gt, setup, {request.label}, &outcome->warnings);
    // Each check runs only while the ones before it passed, so the first failure is the one
    // returned. The frame checks need a known length and are skipped when it is 0.
    if (checked.ok() && info.length > 0) checked = CheckRowsWithin(request.gtPath, gt, info.length);
    if (checked.ok() && info.length > 0)
        checked = CheckRowsWithin(request.resultPath, results, info.length);
    if (checked.ok()) checked = CheckScoredBoxes(request.gtPath, gt, &outcome->warnings);
    if (checked.ok()) checked = CheckScoredBoxes(request.resultPath, results, &outcome->warnings);
    if (!checked.ok()) return checked;
    outcome->scored = ScoreClass(ClassName(request.label), setup, request.threshold,
                                 BuildEvalSequence(gt, results, setup));
    outcome->format = setup.format;
    // Taken from the scored sequence and not from info, so it is also set when no sequence info
    // was read.
    outcome->frames = static_cast<int>(outcome->scored.sequence.size());
    return Status::Ok();
}

void PrintWarnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "veduz-replay: warning: %s\n", warning.c_str());
}

namespace {

MotRow ResultAsRow(const ResultRow& r)
{
    MotRow row;
    row.frame = r.frame;
    row.id = r.id;
    row.box = MotBox{double(r.left), double(r.top), double(r.width), double(r.height)};
    const double values[7] = {double(r.frame), double(r.id),   row.box.left,  row.box.top,
                              row.box.width,   row.box.height, double(r.conf)};
    // The first seven columns are frame, id, left, top, width, height and confidence; later ones
    // get -1, the usual filler of MOT result files. The test on c also keeps the read inside the
    // seven values.
    for (int c = 0; c < kMotStoredColumns; ++c) row.values[c] = c < 7 ? values[c] : -1.0;
    // Seven values and three fillers, as in a result file row.
    row.columns = 10;
    return row;
}

}  // namespace

std::vector<MotRow> ResultRowsAsRead(const std::vector<ResultRow>& rows)
{
    std::vector<MotRow> read;
    read.reserve(rows.size());
    for (const ResultRow& r : rows) read.push_back(ResultAsRow(r));
    return read;
}

std::vector<ScoredClass> ScoreReplay(const ReplayInput& input, const ReplayRun& run, int inputLabel)
{
    std::vector<ScoredClass> rows;
    if (!input.hasGroundTruth) return rows;
    for (int label = 1; label < kClassSlots; ++label) {
        const bool labels = input.gtFormat == GroundTruthFormat::Labels;
        // With another format and inputLabel 2, labels 1 and 3 are skipped. Label 2 then keeps its
        // row even without results, because the emptiness test below applies to the Labels format
        // alone.
        if (!labels && label != inputLabel) continue;
        EvalSetup setup;
        setup.format = input.gtFormat;
        setup.preprocess = input.preprocess;
        setup.label = label;
        setup.frames = input.info.length;
        // A class with neither results nor a scored row has nothing to score.
        if (labels && run.results[label].empty() && !HasScoredRow(input.groundTruth, setup))
            continue;
        const std::vector<MotRow> results = ResultRowsAsRead(run.results[label]);
        rows.push_back(ScoreClass(ClassName(label), setup, input.threshold,
                                  BuildEvalSequence(input.groundTruth, results, setup)));
    }
    return rows;
}

std::vector<std::pair<std::string, MotMetrics>> MetricRowsOf(
    const std::vector<ScoredClass>& classes)
{
    std::vector<std::pair<std::string, MotMetrics>> rows;
    for (const ScoredClass& c : classes) rows.emplace_back(c.className, c.metrics);
    return rows;
}

std::vector<std::pair<std::string, MotMetrics>> WithAllRow(
    std::vector<std::pair<std::string, MotMetrics>> rows)
{
    // A single row would be repeated by its own combination, and an empty list has nothing to
    // combine.
    if (rows.size() < 2) return rows;
    // Collected before "all" is appended, so the combined row does not count itself: human and cat
    // become human, cat, all.
    std::vector<MotMetrics> parts;
    for (const auto& row : rows) parts.push_back(row.second);
    rows.emplace_back("all", CombineMetrics(parts));
    return rows;
}

}  // namespace veduz_tools
