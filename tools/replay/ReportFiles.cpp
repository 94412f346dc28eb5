/*
 * Builds the page's sequences and writes the files a run leaves behind. A page sequence starts
 * with its name and size, then gets its scored classes, and its images last, because the image
 * search needs the frame count already set. Events take a separate path: AttachEvents puts them
 * into the sequence results, and WriteResultFiles later reads them from the report for the events
 * CSV and the page. So they must be attached before the files are written. A step that fails
 * returns its status and ends the work there.
 */
#include "replay/ReportFiles.h"

#include <filesystem>
#include <memory>

#include "common/AtomicFile.h"
#include "eval/ErrorEventFiles.h"
#include "replay/EvalFiles.h"
#include "report/ReportImages.h"
#include "report/ReportPage.h"

namespace fs = std::filesystem;

namespace veduz_tools {
namespace {

// Called after a successful search, so a failed one leaves the sequence's image fields as they
// were.
void UseImages(const FrameImages& images, ReportSequence* sequence)
{
    sequence->images = images.urls;
    sequence->imagesEmbedded = images.embedded;
    sequence->imagesNote = images.note;
}

}  // namespace

void AttachEvents(const std::vector<ScoredClass>& classes, SequenceResult* result)
{
    for (const ScoredClass& scored : classes) {
        for (ClassResult& c : result->classes) {
            // Classes are matched by name, not by position. A scored class without a namesake in
            // the result is passed over, and its events are not computed.
            if (c.className == scored.className)
                c.events = std::make_shared<const ErrorEvents>(FindErrorEvents(scored));
        }
    }
}

EvalReport WithoutEvents(EvalReport report)
{
    // The parameter is a copy, so clearing the pointers here leaves the caller's report with its
    // events, which the page may still need.
    for (SequenceResult& s : report.sequences) {
        for (ClassResult& c : s.classes) c.events = nullptr;
    }
    return report;
}

ReportSequence StartReportSequence(const std::string& name, const SeqInfo& info, int frames)
{
    ReportSequence s;
    s.name = name;
    // Passed apart from info, because a scored result file may come without sequence info; its
    // frame count is then taken from the scored sequence.
    s.frames = frames;
    s.width = info.width;
    s.height = info.height;
    s.frameRate = info.frameRate;
    return s;
}

Status AddSequenceImages(const std::string& sequenceDir, const SeqInfo& info,
                         const std::string& reportPath, bool embed, ReportSequence* sequence)
{
    // A missing folder is no failure: the page is still made and the note explains the gap.
    if (sequenceDir.empty()) {
        sequence->imagesNote = "no images: the input is no sequence folder";
        return Status::Ok();
    }
    FrameImages images;
    // A bare file name has no parent: "out/a.report.html" gives "out", while "a.report.html" gives
    // an empty string, which is passed on as ".".
    const std::string reportDir = fs::path(reportPath).parent_path().string();
    Status found = FindSequenceImages(sequenceDir, info, sequence->frames,
                                      reportDir.empty() ? "." : reportDir, embed, &images);
    if (found.ok()) UseImages(images, sequence);
    return found;
}

Status AddDumpImages(const std::string& dumpIndex, ReportSequence* sequence)
{
    FrameImages images;
    Status found = FindDumpImages(dumpIndex, sequence->frames, &images);
    if (found.ok()) UseImages(images, sequence);
    return found;
}

Status ScoredReportSequence(const std::string& sequenceDir, const ScoreOutcome& outcome,
                            const std::string& name, const std::string& reportPath, bool embed,
                            ReportSequence* sequence)
{
    *sequence = StartReportSequence(name, outcome.info, outcome.frames);
    const ScoredClass& scored = outcome.scored;
    sequence->classes.push_back(
        ReportClass{scored, GroundTruthInView(outcome.gt, scored.setup), outcome.results});
    return AddSequenceImages(sequenceDir, outcome.info, reportPath, embed, sequence);
}

Status ReplayReportSequence(const ReplayInput& input, const ReplayRun& run,
                            const std::vector<ScoredClass>& classes, const std::string& sequenceDir,
                            const std::string& dumpIndex, const std::string& reportPath, bool embed,
                            ReportSequence* sequence)
{
    *sequence = StartReportSequence(input.info.name, input.info, input.info.length);
    for (const ScoredClass& scored : classes) {
        const int label = scored.setup.label;
        // ResultRowsAsRead brings the run's rows into the form of rows read from a file, so
        // ReportClass is filled the same way here as for a scored result file.
        sequence->classes.push_back(ReportClass{scored,
                                                GroundTruthInView(input.groundTruth, scored.setup),
                                                ResultRowsAsRead(run.results[label])});
    }
    // Has to be tested before the scene: a built-in scene that was dumped does have images to
    // show.
    if (!dumpIndex.empty()) return AddDumpImages(dumpIndex, sequence);
    if (input.scene) {
        sequence->imagesNote = "no images: the built-in scene has none; --dump shows its frames";
        return Status::Ok();
    }
    return AddSequenceImages(sequenceDir, input.info, reportPath, embed, sequence);
}

Status WriteResultFiles(const ReportRequest& request, const EvalReport& report,
                        const std::string& jsonPath, const std::string& csvPath,
                        const std::vector<ReportSequence>& sequences, const std::string& title,
                        const std::string& reportPath, RunOutputs* outputs)
{
    // Events may have been found for the page alone. Without an events path the JSON file gets a
    // stripped copy, while the page below is rendered from the full report.
    Status written = WriteEvalFiles(request.eventsPath.empty() ? WithoutEvents(report) : report,
                                    jsonPath, csvPath, outputs);
    if (!written.ok()) return written;
    if (!request.eventsPath.empty()) {
        written = WriteTextFile(request.eventsPath, FormatErrorEventsCsv(report), outputs);
        if (!written.ok()) return written;
    }
    if (!request.report) return Status::Ok();
    const std::string page =
        RenderReportPage(title, FormatEvalJson(report), FormatReportData(title, sequences, report));
    return WriteTextFile(reportPath, page, outputs);
}

}  // namespace veduz_tools
