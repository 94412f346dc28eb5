/*
 * Checks ground-truth and result rows and turns them into the per-frame boxes that the metrics
 * compare. The checks report through a Status, and some also add warnings, while BuildEvalSequence
 * itself reports nothing and takes its rows as they are. It sorts the rows by frame, keeps the
 * ground truth that counts for the setup and, with the preprocessing on, first removes result
 * boxes paired with distractors. The same test of whether a ground-truth row counts serves both
 * the building and the layout check, so the two agree on what is scored.
 */
#include "eval/EvalPreparation.h"

#include <algorithm>
#include <cmath>

#include "eval/MinCostAssignment.h"

namespace veduz_tools {
namespace {

// Counted from 1: frame, id, four box values, flag, then the class.
constexpr int kClassColumn = 8;
constexpr long kPedestrian = 1;
constexpr long kFirstMotClass = 1;
constexpr long kLastMotClass = 13;  // crowd
// Beyond any class or label; what a value too large for an integer reads as.
constexpr long kNoClass = -1000000000L;
// The distractors preprocessing pairs result boxes with: as TrackEval's
// mot_challenge_2d_box.py, with the pairing at IoU 0.5 whatever the
// threshold of the metrics.
constexpr double kDistractorIou = 0.5;

// A column read as an integer as the official evaluator casts it
// (astype(int)): towards zero.
long AsInteger(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, ends up here
    // along with infinities and huge values.
    if (!(std::fabs(value) < 1e15)) return kNoClass;
    return static_cast<long>(std::trunc(value));
}

long ClassOf(const MotRow& row)
{
    return AsInteger(row.Column(kClassColumn));
}

bool IsDistractor(long cls, GroundTruthFormat format)
{
    // person on vehicle, static person, distractor, reflection; in MOT20
    // non-MOT vehicles too
    if (cls == 2 || cls == 7 || cls == 8 || cls == 12) return true;
    return format == GroundTruthFormat::Mot20 && cls == 6;
}

bool Preprocesses(const EvalSetup& setup)
{
    return setup.preprocess && HasMotClasses(setup.format);
}

bool IsScoredGt(const MotRow& row, const EvalSetup& setup)
{
    // The flag is cut to an integer first, so 0.9 counts as 0 and leaves the row out. This test
    // comes before the class and applies to every layout.
    if (AsInteger(row.Conf()) == 0) return false;
    if (setup.format == GroundTruthFormat::Labels) return ClassOf(row) == setup.label;
    if (Preprocesses(setup)) return ClassOf(row) == kPedestrian;
    // Reached without the class rules, so a row of any class counts as long as its flag is not 0.
    return true;
}

// Rows of each frame, frame 1 at index 0, in file order.
std::vector<std::vector<const MotRow*>> ByFrame(const std::vector<MotRow>& rows, int frames)
{
    std::vector<std::vector<const MotRow*>> byFrame(static_cast<std::size_t>(frames));
    // Frame numbers must lie between 1 and frames, as nothing is checked here. The pointers refer
    // into rows, which has to outlive the result.
    for (const MotRow& row : rows) byFrame[static_cast<std::size_t>(row.frame - 1)].push_back(&row);
    return byFrame;
}

// Marks the result rows that pair (IoU >= 0.5 less machine epsilon, one to
// one, the most overlap) with a ground-truth row of a distractor class,
// every ground-truth row of the frame taking part.
std::vector<bool> MatchedToDistractor(const std::vector<const MotRow*>& gt,
                                      const std::vector<const MotRow*>& results,
                                      GroundTruthFormat format)
{
    const int rows = static_cast<int>(gt.size());
    const int cols = static_cast<int>(results.size());
    std::vector<bool> drop(results.size(), false);
    if (rows == 0 || cols == 0) return drop;
    // One flat array, row after row: ground truth g and result r meet at g * cols + r.
    std::vector<double> score(static_cast<std::size_t>(rows) * cols);
    std::vector<double> cost(score.size());
    for (int g = 0; g < rows; ++g) {
        for (int r = 0; r < cols; ++r) {
            const std::size_t k = static_cast<std::size_t>(g) * cols + r;
            score[k] = BoxIou(gt[g]->box, results[r]->box);
            // Pairs below the threshold are set to 0 rather than removed, so the solver may still
            // return them; the test after it discards them.
            if (score[k] < kDistractorIou - kMachineEpsilon) score[k] = 0.0;
            // The solver looks for the least cost, so negating the IoU makes it maximise the
            // overlap.
            cost[k] = -score[k];
        }
    }
    const std::vector<int> pairs = SolveMinCostAssignment(cost, rows, cols);
    for (int g = 0; g < rows; ++g) {
        const int r = pairs[g];
        if (r < 0 || !(score[static_cast<std::size_t>(g) * cols + r] > kMachineEpsilon)) continue;
        // Pedestrians compete for the result boxes too. A lone result with IoU 0.8 to a pedestrian
        // and 0.6 to a distractor pairs with the pedestrian (-0.8 is the lower cost) and is kept.
        if (IsDistractor(ClassOf(*gt[g]), format)) drop[r] = true;
    }
    return drop;
}

int LastFrame(const std::vector<MotRow>& rows)
{
    // Stays 0 without rows, so an empty file does not raise the frame count.
    int last = 0;
    for (const MotRow& row : rows) last = std::max(last, row.frame);
    return last;
}

// 9 columns is the MOT16/17/20 layout; 10 (with -1 world coordinates) or
// fewer the MOT15 one.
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

Status CheckColumns(const std::string& path, const std::vector<MotRow>& gt,
                    GroundTruthFormat format)
{
    const std::string name = GroundTruthFormatName(format);
    // Needs at least one row, which CheckGroundTruthLayout ensures by returning early for an empty
    // file; the first row's column count stands for the file.
    const int columns = gt.front().columns;
    if (HasMotClasses(format) && columns != 9) {
        return LayoutError(
            path, gt,
            "layout " + name + " has 9 columns, this file has " + std::to_string(columns));
    }
    if (format == GroundTruthFormat::Mot15 && columns == 9) {
        return LayoutError(
            path, gt, "layout " + name + " has no class column, this file's 9 columns have one");
    }
    if (format == GroundTruthFormat::Labels && columns < 8) {
        return LayoutError(path, gt,
                           "layout " + name + " needs a label in column 8, this file has " +
                               std::to_string(columns) + " columns");
    }
    return Status::Ok();
}

// The official evaluator refuses classes it does not know when it
// preprocesses.
Status CheckMotClasses(const std::string& path, const std::vector<MotRow>& gt)
{
    // Rows with consider flag 0 are checked as well. A class that is NaN or too large reads as
    // kNoClass and is refused here.
    for (const MotRow& row : gt) {
        const long cls = ClassOf(row);
        if (cls >= kFirstMotClass && cls <= kLastMotClass) continue;
        return Status::At(path, row.line,
                          "class " + std::to_string(cls) +
                              " is none of MOTChallenge's (1 to 13); see --gt-format, or "
                              "--no-preproc to score every class");
    }
    return Status::Ok();
}

}  // namespace

Status CheckGroundTruthLayout(const std::string& path, const std::vector<MotRow>& gt,
                              const EvalSetup& setup, const std::vector<int>& labels,
                              std::vector<std::string>* warnings)
{
    if (gt.empty()) {
        warnings->push_back(path + ": no ground-truth row: every tracker box is a false positive");
        return Status::Ok();
    }
    // The columns are checked before the classes, so a file in the wrong layout is reported as
    // such and not as a row with an odd class.
    Status columns = CheckColumns(path, gt, setup.format);
    if (!columns.ok()) return columns;
    if (Preprocesses(setup)) {
        Status classes = CheckMotClasses(path, gt);
        if (!classes.ok()) return classes;
    }
    // One label with a scored row is enough for the file to pass. The setup is copied so that each
    // label can be tried without changing the caller's.
    for (int label : labels) {
        EvalSetup scored = setup;
        scored.label = label;
        if (HasScoredRow(gt, scored)) return Status::Ok();
    }
    const std::string name = GroundTruthFormatName(setup.format);
    // Without a scored row the Labels layout fails, while the other layouts go on with a warning.
    if (setup.format == GroundTruthFormat::Labels)
        return LayoutError(path, gt, "no row is scored in layout " + name);
    warnings->push_back(path + ": no row is scored in layout " + name +
                        " (consider flag 0, or no pedestrian): every tracker box is a false "
                        "positive");
    return Status::Ok();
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

Status CheckScoredBoxes(const std::string& path, const std::vector<MotRow>& rows,
                        std::vector<std::string>* warnings)
{
    long negative = 0;
    long firstNegative = 0;
    for (const MotRow& row : rows) {
        const MotBox& b = row.box;
        const double right = b.left + b.width;
        const double bottom = b.top + b.height;
        // Computed from the corners, and checked apart from them: a width and height of 1e200 each
        // can have finite corners while their product overflows to infinity.
        const double area = (right - b.left) * (bottom - b.top);
        if (!std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(area))
            return Status::At(path, row.line, "box too large: its corners or area are not finite");
        if (b.width >= 0 && b.height >= 0) continue;
        // Negative sizes are counted and the first line is remembered, so a file with many of them
        // yields a single warning.
        if (negative++ == 0) firstNegative = row.line;
    }
    if (negative > 0) {
        warnings->push_back(
            "boxes with a negative width or height, scored as overlapping "
            "nothing: " +
            std::to_string(negative) + " (first at " + path + ":" + std::to_string(firstNegative) +
            ")");
    }
    return Status::Ok();
}

EvalSequence BuildEvalSequence(const std::vector<MotRow>& gt, const std::vector<MotRow>& results,
                               const EvalSetup& setup)
{
    // The longest of the three wins, so the frame index of ByFrame stays below its size. With
    // setup.frames 600 and last rows in frames 598 and 605 there are 605 frames, and those without
    // rows stay empty.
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
        // Takes the unfiltered ground-truth rows, since the scored ones no longer hold any
        // distractor. Without the preprocessing the flags stay false and each result box is kept.
        if (Preprocesses(setup))
            drop = MatchedToDistractor(gtByFrame[f], resultsByFrame[f], setup.format);
        for (std::size_t r = 0; r < resultsByFrame[f].size(); ++r) {
            if (!drop[r]) {
                // Boxes are added in file order and dropped ones leave no hole, so indices into
                // frame.tracker can differ from positions among the frame's rows.
                frame.tracker.push_back(
                    EvalBox{resultsByFrame[f][r]->id, resultsByFrame[f][r]->box});
            }
        }
    }
    return sequence;
}

}  // namespace veduz_tools
