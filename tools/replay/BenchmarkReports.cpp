/*
 * Attaches events to a sequence's result and, when the page is asked for, appends the sequence to
 * the page's list. A scored file brings its outcome along, while a replayed sequence is read back
 * from its run folder and scored again, class by class. Both ways do nothing when neither events
 * nor page are wanted, and attach the events before they turn to the page. Pages are appended in
 * call order, so callers must go through the sequences in report order.
 */
#include "replay/BenchmarkReports.h"

#include <filesystem>
#include <memory>

#include "replay/DumpCollector.h"

namespace fs = std::filesystem;

namespace veduz_tools {
namespace {

// The ground truth's layout as the run of the sequence (named by --name
// after it) resolves it.
GroundTruthFormat RunFormat(const InputRequest& shape, const BenchmarkSequence& sequence,
                            const std::vector<MotRow>& gt)
{
    GroundTruthFormat requested = shape.gtFormat;
    // A class column implies the Labels layout, but only when the layout was left to Auto; an
    // explicit choice is kept.
    if (requested == GroundTruthFormat::Auto && shape.classColumn > 0)
        requested = GroundTruthFormat::Labels;
    std::vector<std::string> names = SequenceFolderNames(sequence.directory);
    names.push_back(sequence.name);
    return ResolveGroundTruthFormat(requested, gt, names);
}

// A class's results as the run wrote them; none when it wrote no file.
Status ReadRunResults(const fs::path& path, std::vector<MotRow>* results)
{
    std::error_code ec;
    // A missing file leaves results as it was, which is empty for the caller here, so the class is
    // scored as having no detections.
    if (!fs::exists(path, ec)) return Status::Ok();
    return ReadMotFile(path.string(), MotReadOptions{MotFileKind::Results, false, 0}, results);
}

}  // namespace

Status AddScoredSequence(const ReportRequest& request, const std::string& sequenceDir,
                         const ScoreOutcome& outcome, const std::string& reportPath,
                         SequenceResult* result, std::vector<ReportSequence>* pages)
{
    if (!request.Wanted()) return Status::Ok();
    AttachEvents({outcome.scored}, result);
    if (!request.report) return Status::Ok();
    // Appended first and then filled in place. When filling fails, the unfinished entry stays in
    // pages, so the caller must not write the page.
    pages->emplace_back();
    return ScoredReportSequence(sequenceDir, outcome, result->name, reportPath, request.embedImages,
                                &pages->back());
}

Status AddReplayedSequence(const ReportRequest& request, const InputRequest& shape,
                           const BenchmarkSequence& sequence, const std::string& runDir,
                           bool dumped, const std::string& reportPath, SequenceResult* result,
                           std::vector<ReportSequence>* pages)
{
    if (!request.Wanted()) return Status::Ok();
    SeqInfo info;
    // seqinfo.ini is required here, since its length sets the number of frames scored. The ground
    // truth is read once and shared by all classes.
    Status status = ReadSeqInfo((fs::path(sequence.directory) / "seqinfo.ini").string(), &info);
    std::vector<MotRow> gt;
    if (status.ok()) {
        status = ReadMotFile(GroundTruthOf(sequence),
                             MotReadOptions{MotFileKind::GroundTruth, false, 0}, &gt);
    }
    if (!status.ok()) return status;
    ReportSequence page = StartReportSequence(result->name, info, info.length);
    std::vector<ScoredClass> classes;
    for (const ClassResult& c : result->classes) {
        EvalSetup setup;
        // The setup is built anew for each class, since the label differs.
        setup.format = RunFormat(shape, sequence, gt);
        setup.preprocess = shape.preprocess;
        setup.label = ClassLabel(c.className);
        setup.frames = info.length;
        std::vector<MotRow> results;
        status =
            ReadRunResults(fs::path(runDir) / c.className / (sequence.name + ".txt"), &results);
        if (!status.ok()) return status;
        classes.push_back(
            ScoreClass(c.className, setup, shape.threshold, BuildEvalSequence(gt, results, setup)));
        // The rows are moved only after ScoreClass has used them; moved earlier, they would be
        // scored as an empty result.
        page.classes.push_back(
            ReportClass{classes.back(), GroundTruthInView(gt, setup), std::move(results)});
    }
    // Done once after the loop, with all classes together.
    AttachEvents(classes, result);
    if (!request.report) return Status::Ok();
    const fs::path dumpIndex = fs::path(runDir) / "dumps" / kDumpIndexName;
    std::error_code ec;
    // The run's own dumps are preferred. Without a dump index, the page falls back on the images
    // of the sequence.
    if (dumped && fs::exists(dumpIndex, ec)) {
        status = AddDumpImages(dumpIndex.string(), &page);
    } else {
        status =
            AddSequenceImages(sequence.directory, info, reportPath, request.embedImages, &page);
    }
    // The page is appended only when complete, so a failure leaves pages unchanged.
    if (status.ok()) pages->push_back(std::move(page));
    return status;
}

}  // namespace veduz_tools
