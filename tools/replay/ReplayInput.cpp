/*
 * Builds one ReplayInput, holding detections by frame and optional ground truth, from a sequence
 * directory, a lone detection file or the built-in scene, and can write a scene out as a sequence
 * directory. LoadReplayInput picks the source. The two file-based loaders set name, size and rate
 * first, then ReadDetections settles length and image size, and ReadGroundTruth follows because it
 * relies on that info and may lengthen the sequence. Rows count frames from 1, while input->frames
 * is indexed from 0. Doubtful rows become warnings; errors end the load at once.
 */
#include "replay/ReplayInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "MotAlgoInterface.h"
#include "common/AtomicFile.h"
#include "common/SafeName.h"
#include "eval/EvalPreparation.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;

// Used for a lone detection file, which carries no rate, and for a seqinfo.ini without a positive
// one.
constexpr double kAssumedFrameRate = 25;

// Host boxes are integer pixel corners inside the image.
int ToPixel(double value, int limit)
{
    // Clamping before rounding keeps the value within int range. The limit itself is a valid
    // result: with a width of 1920, -3.2 becomes 0, 1919.6 becomes 1920 and 2000 becomes 1920.
    return static_cast<int>(
        std::lround(std::min(std::max(value, 0.0), static_cast<double>(limit))));
}

std::string FormatNumber(double value)
{
    char text[32];
    // %g leaves out trailing zeros, so 70000 prints as "70000" where std::to_string(double) would
    // give "70000.000000".
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

int RoundUpEven(double extent)
{
    // The clamp keeps the cast in range and gives at least 2 pixels even when no box set an
    // extent. 1079.2 becomes 1080; 1080.5 becomes 1081 and then 1082.
    const int pixels = static_cast<int>(std::ceil(std::min(std::max(extent, 2.0), 1e6)));
    return pixels + (pixels % 2);
}

// Keeps the highest-scoring detections of a frame that has more than the
// list can carry, in their original order.
long KeepCapacity(std::vector<ReplayDetection>* frame)
{
    if (frame->size() <= MOT_OBJECT_LIST_CAPACITY) return 0;
    std::vector<std::size_t> order(frame->size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Sorts indices rather than detections, so the original positions survive. Being stable, it
    // prefers the earlier row among equal scores at the cut.
    std::stable_sort(order.begin(), order.end(), [frame](std::size_t a, std::size_t b) {
        return (*frame)[a].conf > (*frame)[b].conf;
    });
    order.resize(MOT_OBJECT_LIST_CAPACITY);
    // Index order is file order again. With room for two and scores 0.7, 0.5, 0.9, the sort gives
    // 2, 0, 1, the cut leaves 2, 0, and this step yields 0, 2.
    std::sort(order.begin(), order.end());
    std::vector<ReplayDetection> kept;
    for (std::size_t k : order) kept.push_back((*frame)[k]);
    const long dropped = static_cast<long>(frame->size() - kept.size());
    frame->swap(kept);
    return dropped;
}

// Counts rows of one kind of doubtful input and remembers the first.
class RowWarning {
public:
    explicit RowWarning(std::string text) : what(std::move(text)) {}
    void Add(const std::string& path, long line)
    {
        // The old count is tested, so only the first call stores a location.
        if (count++ == 0) first = path + ":" + std::to_string(line);
    }
    // Adds one summary line however many rows were counted, and nothing for zero, for example
    // "scores outside [0, 1]: 3 (first at det.txt:12)".
    void Report(std::vector<std::string>* warnings) const
    {
        if (count > 0)
            warnings->push_back(what + ": " + std::to_string(count) + " (first at " + first + ")");
    }

private:
    std::string what;
    long count = 0;
    std::string first;
};

// Image size from the boxes' extent when nothing gives it; an extent beyond
// the largest image is refused at the row that reaches furthest.
Status SizeFromExtent(const std::string& path, const std::vector<MotRow>& rows, SeqInfo* info)
{
    // Starting from zero ignores boxes lying wholly left of or above the image. The strict
    // comparisons below keep the earliest row when several reach equally far, so the error points
    // at that one.
    double right = 0, bottom = 0;
    long rightLine = 0, bottomLine = 0;
    for (const MotRow& row : rows) {
        if (row.box.left + row.box.width > right) {
            right = row.box.left + row.box.width;
            rightLine = row.line;
        }
        if (row.box.top + row.box.height > bottom) {
            bottom = row.box.top + row.box.height;
            bottomLine = row.line;
        }
    }
    const std::string advice = " pixels; give the image size with seqinfo.ini or --size WxH";
    // An extent equal to the limit passes. The right edge is checked first, so a file that breaks
    // both limits reports x only.
    if (right > kMaxImageSide) {
        return Status::At(path, rightLine,
                          "box reaches x " + FormatNumber(right) +
                              ", beyond the largest image of " + std::to_string(kMaxImageSide) +
                              advice);
    }
    if (bottom > kMaxImageSide) {
        return Status::At(path, bottomLine,
                          "box reaches y " + FormatNumber(bottom) +
                              ", beyond the largest image of " + std::to_string(kMaxImageSide) +
                              advice);
    }
    info->width = RoundUpEven(right);
    info->height = RoundUpEven(bottom);
    return Status::Ok();
}

// More than a pixel outside the image: the host box is clipped to it.
bool ReachesBeyond(const MotBox& box, const SeqInfo& info)
{
    // Exactly one pixel over is still accepted: for a width of 1920, a right edge at 1921 passes
    // and one at 1921.5 is reported.
    return box.left < -1 || box.top < -1 || box.left + box.width > info.width + 1 ||
           box.top + box.height > info.height + 1;
}

void WarnAboutRows(const std::string& path, const std::vector<MotRow>& rows, bool sizeGiven,
                   ReplayInput* input)
{
    RowWarning outside("boxes more than a pixel beyond the " + std::to_string(input->info.width) +
                       "x" + std::to_string(input->info.height) + " image, clipped to it");
    RowWarning score("scores outside [0, 1]");
    RowWarning duplicate("rows repeating an earlier row of their frame");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const MotRow& row = rows[k];
        // A size derived from the boxes says nothing about their being misplaced, so this check
        // runs only for a size that was given.
        if (sizeGiven && ReachesBeyond(row.box, input->info)) outside.Add(path, row.line);
        // Written as a negated range test so that a NaN score counts as outside too.
        if (!(row.Conf() >= 0 && row.Conf() <= 1)) score.Add(path, row.line);
        // Rows arrive in frame order; an exact repeat is usually a detector writing a frame twice.
        for (std::size_t j = k; j > 0 && rows[j - 1].frame == row.frame; --j) {
            // Looks back through the rows of the same frame and stops at the first match, so a row
            // counts once however many copies precede it; three equal rows give two repeats. The
            // work grows with the square of the rows in a frame.
            if (std::equal(row.values, row.values + kMotStoredColumns, rows[j - 1].values)) {
                duplicate.Add(path, row.line);
                break;
            }
        }
    }
    outside.Report(&input->warnings);
    score.Report(&input->warnings);
    duplicate.Report(&input->warnings);
}

Status ReadDetections(const std::string& path, const InputRequest& request, bool lengthKnown,
                      ReplayInput* input)
{
    std::vector<MotRow> rows;
    Status read = ReadMotFile(
        path, MotReadOptions{MotFileKind::Detections, true, request.classColumn, request.boxFormat},
        &rows);
    if (!read.ok()) return read;
    if (lengthKnown) {
        // With a known length an empty file is accepted and every frame simply has no detections;
        // without one, there is nothing to take the length from.
        Status within = CheckRowsWithin(path, rows, input->info.length);
        if (!within.ok()) return within;
    } else if (rows.empty()) {
        return Status::At(path, 0,
                          "no detections, and no seqinfo.ini to give the sequence's length");
    } else {
        // Rows are in frame order, so the last one holds the highest frame number.
        input->info.length = rows.back().frame;
    }
    // Must be taken before SizeFromExtent fills in the size, or a derived size would pass for a
    // given one. If only one side is set, both are derived.
    const bool sizeGiven = input->info.width > 0 && input->info.height > 0;
    if (!sizeGiven) {
        Status sized = SizeFromExtent(path, rows, &input->info);
        if (!sized.ok()) return sized;
    }
    WarnAboutRows(path, rows, sizeGiven, input);

    // One entry for each frame, including those without detections, so that the index stays frame
    // - 1.
    input->frames.assign(static_cast<std::size_t>(input->info.length), {});
    for (const MotRow& row : rows) {
        ReplayDetection d;
        d.left = ToPixel(row.box.left, input->info.width);
        d.top = ToPixel(row.box.top, input->info.height);
        // The far edge is rounded from the exact sum, not from a rounded width: left 10.4 with
        // width 20.4 gives the edges 10 and 31, whereas rounding the width first would end the box
        // at 30.
        d.right = ToPixel(row.box.left + row.box.width, input->info.width);
        d.bottom = ToPixel(row.box.top + row.box.height, input->info.height);
        d.conf = static_cast<float>(row.Conf());
        d.label = request.classColumn > 0 ? static_cast<int>(row.Column(request.classColumn))
                                          : request.label;
        // Needs a frame between 1 and info.length; the upper bound holds through CheckRowsWithin
        // or through the length taken from the last row.
        input->frames[static_cast<std::size_t>(row.frame - 1)].push_back(d);
    }
    input->detectionsRead = static_cast<long>(rows.size());
    // Runs once all rows are placed, since a frame's best detections are not known earlier.
    // detectionsRead still includes the dropped ones.
    for (auto& frame : input->frames) input->droppedOverCapacity += KeepCapacity(&frame);
    return Status::Ok();
}

// The classes the ground truth is scored for: the detections' label, or
// every tracked class when the rows carry labels.
std::vector<int> ScoredLabels(const InputRequest& request, GroundTruthFormat format)
{
    if (format == GroundTruthFormat::Labels) return {1, 2, 3};
    return {request.label};
}

// A ground truth may run past the last detection of a file without
// seqinfo.ini; with one, its length bounds the ground truth too.
Status ReadGroundTruth(const std::string& path, const InputRequest& request, bool lengthKnown,
                       ReplayInput* input)
{
    Status read =
        ReadMotFile(path, MotReadOptions{MotFileKind::GroundTruth, false, 0}, &input->groundTruth);
    if (!read.ok()) return read;
    input->hasGroundTruth = true;
    input->gtPath = path;
    GroundTruthFormat requested = request.gtFormat;
    // A class column implies labelled ground truth, but only when the request left the format on
    // Auto; an explicit format wins.
    if (requested == GroundTruthFormat::Auto && request.classColumn > 0)
        requested = GroundTruthFormat::Labels;
    std::vector<std::string> names = SequenceFolderNames(request.path);
    names.push_back(input->info.name);
    input->gtFormat = ResolveGroundTruthFormat(requested, input->groundTruth, names);
    EvalSetup setup;
    setup.format = input->gtFormat;
    setup.preprocess = request.preprocess;
    Status checked = CheckGroundTruthLayout(
        path, input->groundTruth, setup, ScoredLabels(request, input->gtFormat), &input->warnings);
    // Runs only after the layout check has passed; both may add warnings without failing the load.
    if (checked.ok()) checked = CheckScoredBoxes(path, input->groundTruth, &input->warnings);
    if (!checked.ok()) return checked;
    if (lengthKnown) return CheckRowsWithin(path, input->groundTruth, input->info.length);
    for (const MotRow& row : input->groundTruth)
        input->info.length = std::max(input->info.length, row.frame);
    // The length has only grown, so this adds empty frames and drops none: detections ending at
    // frame 90 with ground truth up to 100 gain ten.
    input->frames.resize(static_cast<std::size_t>(input->info.length));
    return Status::Ok();
}

Status FromSequenceDirectory(const InputRequest& request, ReplayInput* input)
{
    const fs::path dir(request.path);
    Status info = ReadSeqInfo((dir / "seqinfo.ini").string(), &input->info);
    if (!info.ok()) return info;
    // Named by its folder, as in a benchmark and by the official evaluator
    // ("seq/" and "seq/." name the directory seq), whatever seqinfo.ini says.
    fs::path normal = fs::absolute(dir).lexically_normal();
    // "a/seq/." normalises to "a/seq/", whose filename is empty; its parent path is "a/seq", which
    // gives the name "seq".
    if (normal.filename().empty()) normal = normal.parent_path();
    input->info.name = normal.filename().string();
    if (input->info.frameRate <= 0) {
        // The frame tags need a rate; MOTChallenge sequences mostly run at 25.
        input->info.frameRate = kAssumedFrameRate;
        input->warnings.push_back(
            "seqinfo.ini gives no frameRate; 25 fps assumed for the frame tags");
    }
    // A requested size replaces that of seqinfo.ini only when both sides are given. It has to
    // happen before ReadDetections, which clips the boxes to this size.
    if (request.width > 0 && request.height > 0) {
        input->info.width = request.width;
        input->info.height = request.height;
    }
    Status dets = ReadDetections((dir / "det" / "det.txt").string(), request, true, input);
    if (!dets.ok()) return dets;
    const std::string gt =
        !request.gtPath.empty() ? request.gtPath : (dir / "gt" / "gt.txt").string();
    // A missing default gt/gt.txt just means a replay without ground truth. A path given in the
    // request is not excused this way and goes on to ReadGroundTruth.
    if (request.gtPath.empty() && !fs::exists(gt)) return Status::Ok();
    return ReadGroundTruth(gt, request, true, input);
}

Status FromDetectionFile(const InputRequest& request, ReplayInput* input)
{
    input->info.name = fs::path(request.path).stem().string();
    // Zero sides are fine here: ReadDetections then derives the size from the boxes.
    input->info.width = request.width;
    input->info.height = request.height;
    input->info.frameRate = kAssumedFrameRate;
    Status dets = ReadDetections(request.path, request, false, input);
    if (!dets.ok()) return dets;
    if (request.gtPath.empty()) return Status::Ok();
    return ReadGroundTruth(request.gtPath, request, false, input);
}

// Copies the scene's parts into the input without the file checks or the capacity cut. gtPath
// stays empty, which together with hasGroundTruth marks the ground truth as the scene's own.
Status FromScene(const InputRequest& request, ReplayInput* input)
{
    auto scene = std::make_shared<SyntheticScene>(BuildSyntheticScene(request.seed));
    input->info = scene->info;
    input->frames = scene->detections;
    for (const auto& frame : input->frames)
        input->detectionsRead += static_cast<long>(frame.size());
    input->groundTruth = scene->groundTruth;
    input->hasGroundTruth = true;
    input->gtFormat = GroundTruthFormat::Labels;
    // Moved last because the lines above still read through the pointer.
    input->scene = std::move(scene);
    return Status::Ok();
}

}  // namespace

Status LoadReplayInput(const InputRequest& request, ReplayInput* input)
{
    *input = ReplayInput();
    input->preprocess = request.preprocess;
    input->threshold = request.threshold;
    std::error_code ec;
    // An empty path selects the scene. A path that does not exist is no directory, so it goes to
    // FromDetectionFile, where reading it decides the outcome.
    Status loaded = request.path.empty()                 ? FromScene(request, input)
                    : fs::is_directory(request.path, ec) ? FromSequenceDirectory(request, input)
                                                         : FromDetectionFile(request, input);
    // Set even when loading failed; on an error the rest of *input may be only partly filled.
    input->fileName = SafeName(input->info.name);
    return loaded;
}

Status WriteSceneDirectory(const SyntheticScene& scene, const std::string& directory)
{
    const fs::path dir(directory);
    std::string det;
    for (std::size_t f = 0; f < scene.detections.size(); ++f) {
        for (const SceneDetection& d : scene.detections[f]) {
            char line[160];
            // Frames are written from 1, and corners become width and height. Nine significant
            // digits let a float score survive the round trip. The label lands in column 8, so
            // reading the file back with labels needs classColumn 8.
            std::snprintf(line, sizeof(line), "%zu,-1,%d,%d,%d,%d,%.9g,%d,-1,-1\n", f + 1, d.left,
                          d.top, d.right - d.left, d.bottom - d.top, static_cast<double>(d.conf),
                          d.label);
            det += line;
        }
    }
    std::string gt;
    for (const MotRow& row : scene.groundTruth) {
        char line[160];
        // %g keeps six significant digits, so a coordinate of 1234.567 is written as 1234.57.
        std::snprintf(line, sizeof(line), "%d,%d,%g,%g,%g,%g,%g,%g,%.2f\n", row.frame, row.id,
                      row.box.left, row.box.top, row.box.width, row.box.height, row.Column(7),
                      row.Column(8), row.Column(9));
        gt += line;
    }
    // Each file is written only if the one before succeeded, with seqinfo.ini last.
    Status written = WriteTextFile((dir / "det" / "det.txt").string(), det);
    if (written.ok()) written = WriteTextFile((dir / "gt" / "gt.txt").string(), gt);
    if (written.ok())
        written = WriteTextFile((dir / "seqinfo.ini").string(), FormatSeqInfo(scene.info));
    return written;
}

}  // namespace veduz_tools
