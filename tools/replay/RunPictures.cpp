/*
 * Renders a run's SVG pictures and writes them as files of its outputs. The writers share one
 * pattern: fill in the WrittenPicture, then return the status of WriteTextFile. The path is
 * therefore set even when the write fails, and the caller must check the status before reporting
 * the picture. WriteScorePictures runs the timeline and the curve in turn for one scored class.
 */
#include "replay/RunPictures.h"

#include <filesystem>

#include "common/AtomicFile.h"
#include "common/SafeName.h"
#include "pictures/BenchmarkOverview.h"
#include "pictures/HotaCurveSvg.h"

namespace veduz_tools {

namespace fs = std::filesystem;

Status WriteTimeline(const std::string& dir, const std::string& file, const std::string& name,
                     int frames, const std::vector<TimelineLane>& lanes, RunOutputs* outputs,
                     WrittenPicture* written)
{
    // Two names are in play: file forms the path, as in dir/a.timeline.svg for "a", while name
    // appears in the picture's title.
    written->path = (fs::path(dir) / (file + ".timeline.svg")).string();
    const TimelinePicture picture =
        RenderTimelineSvg("veduz-replay: " + name + ", track ids over frames", frames, lanes);
    written->left = picture.lanesLeftOut;
    return WriteTextFile(written->path, picture.svg, outputs);
}

Status WriteHotaCurve(const std::string& dir, const std::string& file, const std::string& name,
                      const std::vector<std::pair<std::string, MotMetrics>>& rows,
                      RunOutputs* outputs, WrittenPicture* written)
{
    // The curve has no count of omitted rows, so left keeps the value it came with.
    written->path = (fs::path(dir) / (file + ".hota.svg")).string();
    const std::string title = "veduz-replay: " + name + ", HOTA, DetA and AssA over alpha";
    return WriteTextFile(written->path, RenderHotaCurveSvg(title, rows), outputs);
}

Status WriteOverview(const std::string& path, const std::string& title, const EvalReport& report,
                     RunOutputs* outputs, WrittenPicture* written)
{
    written->path = path;
    const OverviewPicture picture = RenderBenchmarkOverviewSvg(
        title, EvalTableRows(report), CombineSequences(report.sequences).size());
    written->left = picture.rowsLeftOut;
    return WriteTextFile(path, picture.svg, outputs);
}

namespace {

// The lanes of result rows (their frames and ids) of one class.
std::vector<TimelineLane> ResultLanes(int label, const std::vector<MotRow>& rows)
{
    std::vector<ResultRow> results;
    results.reserve(rows.size());
    // The lanes need frame and id, so the box and confidence are set to zero: a row of frame 12
    // and id 3 becomes {12, 3, 0, 0, 0, 0, 0}.
    for (const MotRow& row : rows) results.push_back(ResultRow{row.frame, row.id, 0, 0, 0, 0, 0});
    return BuildTimelineLanes(label, results);
}

}  // namespace

Status WriteScorePictures(const std::string& dir, const std::string& name,
                          const ScoreOutcome& outcome, int label, RunOutputs* outputs,
                          std::vector<WrittenPicture>* written)
{
    const std::string file = SafeName(name);
    // The entry is added before the write, so after a failure the last one names the picture
    // concerned. The pointer from back() is used within that call alone, so growing the vector
    // again later does no harm.
    written->emplace_back();
    Status status = WriteTimeline(dir, file, name, outcome.frames,
                                  ResultLanes(label, outcome.results), outputs, &written->back());
    if (!status.ok()) return status;
    written->emplace_back();
    return WriteHotaCurve(dir, file, name, {{ClassName(label), outcome.scored.metrics}}, outputs,
                          &written->back());
}

}  // namespace veduz_tools
