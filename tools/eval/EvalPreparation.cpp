#include "eval/EvalPreparation.h"

#include <algorithm>

#include "eval/MinCostAssignment.h"

namespace veduz_tools {
namespace {

constexpr int kMot17Pedestrian = 1;
constexpr int kMot17ClassColumn = 8;

bool IsMot17Distractor(int cls)
{
    // person on vehicle, static person, distractor, reflection
    return cls == 2 || cls == 7 || cls == 8 || cls == 12;
}

int Classify(const MotRow& row)
{
    return static_cast<int>(row.Column(kMot17ClassColumn));
}

// Rows of each frame, frame 1 at index 0.
std::vector<std::vector<const MotRow*>> ByFrame(const std::vector<MotRow>& rows, int frames)
{
    std::vector<std::vector<const MotRow*>> byFrame(static_cast<std::size_t>(frames));
    for (const MotRow& row : rows) byFrame[static_cast<std::size_t>(row.frame - 1)].push_back(&row);
    return byFrame;
}

bool IsScoredGt(const MotRow& row, const EvalSetup& setup)
{
    if (row.Conf() == 0) return false;
    switch (setup.format) {
        case GroundTruthFormat::Mot17:
            return Classify(row) == kMot17Pedestrian;
        case GroundTruthFormat::Labels:
            return Classify(row) == setup.label;
        default:
            return true;
    }
}

// Marks the result rows that pair (IoU >= 0.5, one to one, largest IoU
// first) with a ground-truth row of a distractor class.
std::vector<bool> MatchedToDistractor(const std::vector<const MotRow*>& gt,
                                      const std::vector<const MotRow*>& results)
{
    const int rows = static_cast<int>(gt.size());
    const int cols = static_cast<int>(results.size());
    std::vector<bool> drop(results.size(), false);
    if (rows == 0 || cols == 0) return drop;
    std::vector<double> iou(static_cast<std::size_t>(rows) * cols);
    std::vector<double> cost(iou.size(), 0.0);
    for (int g = 0; g < rows; ++g) {
        for (int r = 0; r < cols; ++r) {
            const std::size_t k = static_cast<std::size_t>(g) * cols + r;
            iou[k] = BoxIou(gt[g]->box, results[r]->box);
            if (IsMatchIou(iou[k])) cost[k] = -iou[k];
        }
    }
    const std::vector<int> pairs = SolveMinCostAssignment(cost, rows, cols);
    for (int g = 0; g < rows; ++g) {
        const int r = pairs[g];
        if (r < 0 || !IsMatchIou(iou[static_cast<std::size_t>(g) * cols + r])) continue;
        if (IsMot17Distractor(Classify(*gt[g]))) drop[r] = true;
    }
    return drop;
}

int LastFrame(const std::vector<MotRow>& rows)
{
    int last = 0;
    for (const MotRow& row : rows) last = std::max(last, row.frame);
    return last;
}

}  // namespace

namespace {

// 9 columns is the MOT16/17 layout; 10 (with -1 world coordinates) or fewer
// the MOT15 one.
const char* LikelyLayout(const std::vector<MotRow>& gt)
{
    if (!gt.empty() && gt.front().columns == 9) return "mot17 (frame,id,box,flag,class,visibility)";
    return "mot15 (frame,id,box,flag,x,y,z)";
}

Status LayoutError(const std::string& path, const std::vector<MotRow>& gt, const std::string& what)
{
    return Status::At(path, 0,
                      what + "; the file looks like " + LikelyLayout(gt) + ", see --gt-format");
}

}  // namespace

Status CheckGroundTruthLayout(const std::string& path, const std::vector<MotRow>& gt,
                              GroundTruthFormat format, const std::vector<int>& labels)
{
    const char* name = GroundTruthFormatName(format);
    if (gt.empty()) return Status::At(path, 0, "no ground-truth rows");
    const int columns = gt.front().columns;
    if (format == GroundTruthFormat::Mot17 && columns != 9) {
        return LayoutError(path, gt,
                           std::string("layout ") + name + " has 9 columns, this file has " +
                               std::to_string(columns));
    }
    if (format == GroundTruthFormat::Mot15 && columns == 9) {
        return LayoutError(
            path, gt,
            std::string("layout ") + name + " has no class column, this file's 9 columns have one");
    }
    if (format == GroundTruthFormat::Labels && columns < 8) {
        return LayoutError(path, gt,
                           std::string("layout ") + name +
                               " needs a label in column 8, this file has " +
                               std::to_string(columns) + " columns");
    }
    for (int label : labels) {
        EvalSetup setup;
        setup.format = format;
        setup.label = label;
        if (HasScoredRow(gt, setup)) return Status::Ok();
    }
    return LayoutError(path, gt, std::string("no row is scored in layout ") + name);
}

bool HasScoredRow(const std::vector<MotRow>& gt, const EvalSetup& setup)
{
    return std::any_of(gt.begin(), gt.end(),
                       [&setup](const MotRow& row) { return IsScoredGt(row, setup); });
}

Status CheckRowsWithin(const std::string& path, const std::vector<MotRow>& rows, int frames)
{
    for (const MotRow& row : rows) {
        if (row.frame > frames) {
            return Status::At(path, row.line,
                              "frame " + std::to_string(row.frame) + " is beyond the sequence's " +
                                  std::to_string(frames) + " frames");
        }
    }
    return Status::Ok();
}

EvalSequence BuildEvalSequence(const std::vector<MotRow>& gt, const std::vector<MotRow>& results,
                               const EvalSetup& setup)
{
    const int frames = std::max({setup.frames, LastFrame(gt), LastFrame(results)});
    const auto gtByFrame = ByFrame(gt, frames);
    const auto resultsByFrame = ByFrame(results, frames);
    EvalSequence sequence(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        EvalFrame& frame = sequence[static_cast<std::size_t>(f)];
        for (const MotRow* row : gtByFrame[f]) {
            if (IsScoredGt(*row, setup)) frame.gt.push_back(EvalBox{row->id, row->box});
        }
        std::vector<bool> drop(resultsByFrame[f].size(), false);
        if (setup.format == GroundTruthFormat::Mot17) {
            drop = MatchedToDistractor(gtByFrame[f], resultsByFrame[f]);
        }
        for (std::size_t r = 0; r < resultsByFrame[f].size(); ++r) {
            if (!drop[r]) {
                frame.tracker.push_back(
                    EvalBox{resultsByFrame[f][r]->id, resultsByFrame[f][r]->box});
            }
        }
    }
    return sequence;
}

}  // namespace veduz_tools
