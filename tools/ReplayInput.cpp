/*
 * Builds the input of a replay from one of three sources: a sequence directory, a single detection
 * file or a generated scene. LoadReplayInput picks the source, and each path fills the same
 * ReplayInput with sequence info, detections grouped by frame and, where present, ground truth.
 * For files, the sequence length and image size must be settled before detections are placed,
 * because they set the number of frames and the limits for clamping boxes. WriteSceneDirectory
 * goes the other way and saves a scene in the directory layout that the loader reads.
 */
#include "ReplayInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "AtomicFile.h"
#include "MotAlgoInterface.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;

// Host boxes are integer pixel corners inside the image.
int ToPixel(double value, int limit)
{
    // Clamping comes before rounding, and the limit itself is allowed: with a limit of 1920, -3.2
    // becomes 0, 12.5 becomes 13 and 1925 becomes 1920.
    return static_cast<int>(std::lround(std::min(std::max(value, 0.0), static_cast<double>(limit))));
}

// Clamps to 2 through 1000000, which keeps the cast to int in range, then rounds up to an even
// number: 1279.2 gives 1280 and 1281 gives 1282.
int RoundUpEven(double extent)
{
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
    // Sorts indices rather than detections, so the original positions survive. On equal scores the
    // stable sort favours the earlier detection.
    std::stable_sort(order.begin(), order.end(), [frame](std::size_t a, std::size_t b) {
        return (*frame)[a].conf > (*frame)[b].conf;
    });
    order.resize(MOT_OBJECT_LIST_CAPACITY);
    // Back to frame order after the cut. If the capacity were 2, scores 0.7, 0.5, 0.9 would sort
    // to indices 2, 0, 1, be cut to 2, 0 and end as 0, 2.
    std::sort(order.begin(), order.end());
    std::vector<ReplayDetection> kept;
    for (std::size_t k : order) kept.push_back((*frame)[k]);
    const long dropped = static_cast<long>(frame->size() - kept.size());
    frame->swap(kept);
    return dropped;
}

// Uses the farthest right and bottom box edges as the image size. Without rows, or with no edge
// above 0, the result is 2 x 2.
void SizeFromExtent(const std::vector<MotRow>& rows, SeqInfo* info)
{
    double right = 0, bottom = 0;
    for (const MotRow& row : rows) {
        right = std::max(right, row.box.left + row.box.width);
        bottom = std::max(bottom, row.box.top + row.box.height);
    }
    info->width = RoundUpEven(right);
    info->height = RoundUpEven(bottom);
}

Status ReadDetections(const std::string& path, const InputRequest& request, bool lengthKnown,
                      ReplayInput* input)
{
    std::vector<MotRow> rows;
    Status read = ReadMotFile(path, MotReadOptions{MotFileKind::Detections, true, request.classColumn}, &rows);
    if (!read.ok()) return read;
    int lastFrame = 0;
    for (const MotRow& row : rows) {
        // With a known length, a later frame is an error, since it would index past the frames
        // allocated below.
        if (lengthKnown && row.frame > input->info.length) {
            return Status::At(path, row.line,
                              "frame " + std::to_string(row.frame) + " is beyond the sequence's " +
                                  std::to_string(input->info.length) + " frames");
        }
        lastFrame = std::max(lastFrame, row.frame);
    }
    // At least one frame, so an empty detection file still gives a sequence with one empty frame.
    if (!lengthKnown) input->info.length = std::max(lastFrame, 1);
    // If either dimension is missing, both are replaced by the estimate.
    if (input->info.width <= 0 || input->info.height <= 0) SizeFromExtent(rows, &input->info);

    input->frames.assign(static_cast<std::size_t>(input->info.length), {});
    for (const MotRow& row : rows) {
        ReplayDetection d;
        d.left = ToPixel(row.box.left, input->info.width);
        d.top = ToPixel(row.box.top, input->info.height);
        // The far edge is rounded from the exact sum, not from rounded parts: left 10.4 and width
        // 20.3 give 31, where rounding each first would give 30.
        d.right = ToPixel(row.box.left + row.box.width, input->info.width);
        d.bottom = ToPixel(row.box.top + row.box.height, input->info.height);
        d.conf = static_cast<float>(row.Conf());
        d.label = request.classColumn > 0 ? static_cast<int>(row.Column(request.classColumn)) : request.label;
        // File frames count from 1, so frame 1 lands in slot 0.
        input->frames[static_cast<std::size_t>(row.frame - 1)].push_back(d);
    }
    // Counts the rows read, including those that the capacity cut below drops.
    input->detectionsRead = static_cast<long>(rows.size());
    for (auto& frame : input->frames) input->droppedOverCapacity += KeepCapacity(&frame);
    return Status::Ok();
}

Status ReadGroundTruth(const std::string& path, const InputRequest& request, ReplayInput* input)
{
    Status read = ReadMotFile(path, MotReadOptions{MotFileKind::GroundTruth, false, 0}, &input->groundTruth);
    if (!read.ok()) return read;
    input->hasGroundTruth = true;
    input->gtPath = path;
    GroundTruthFormat requested = request.gtFormat;
    // A configured class column implies labelled ground truth, but only when the caller left the
    // format on Auto.
    if (requested == GroundTruthFormat::Auto && request.classColumn > 0) requested = GroundTruthFormat::Labels;
    input->gtFormat = ResolveGroundTruthFormat(requested, input->groundTruth);
    return Status::Ok();
}

Status FromSequenceDirectory(const InputRequest& request, ReplayInput* input)
{
    const fs::path dir(request.path);
    Status info = ReadSeqInfo((dir / "seqinfo.ini").string(), &input->info);
    if (!info.ok()) return info;
    if (input->info.name.empty()) input->info.name = fs::absolute(dir).lexically_normal().filename().string();
    // An override needs both dimensions and must precede ReadDetections, which clamps boxes to
    // this size.
    if (request.width > 0 && request.height > 0) {
        input->info.width = request.width;
        input->info.height = request.height;
    }
    Status dets = ReadDetections((dir / "det" / "det.txt").string(), request, true, input);
    if (!dets.ok()) return dets;
    const std::string gt = !request.gtPath.empty() ? request.gtPath : (dir / "gt" / "gt.txt").string();
    // Ground truth at the default place is optional; a path the caller named is read regardless,
    // so a failure to read it is reported.
    if (request.gtPath.empty() && !fs::exists(gt)) return Status::Ok();
    return ReadGroundTruth(gt, request, input);
}

Status FromDetectionFile(const InputRequest& request, ReplayInput* input)
{
    // The info starts with what the request gives: "run7.txt" yields the name "run7", a size of 0
    // is later estimated from the boxes, and the length comes from the last frame.
    input->info.name = fs::path(request.path).stem().string();
    input->info.width = request.width;
    input->info.height = request.height;
    input->info.frameRate = 25;
    Status dets = ReadDetections(request.path, request, false, input);
    if (!dets.ok()) return dets;
    if (request.gtPath.empty()) return Status::Ok();
    return ReadGroundTruth(request.gtPath, request, input);
}

Status FromScene(const InputRequest& request, ReplayInput* input)
{
    auto scene = std::make_shared<SyntheticScene>(BuildSyntheticScene(request.seed));
    input->info = scene->info;
    input->frames = scene->detections;
    for (const auto& frame : input->frames) input->detectionsRead += static_cast<long>(frame.size());
    input->groundTruth = scene->groundTruth;
    input->hasGroundTruth = true;
    input->gtFormat = GroundTruthFormat::Labels;
    // The scene is moved last, after its fields have been copied; keeping it lets RunReplay paint
    // its frames.
    input->scene = std::move(scene);
    return Status::Ok();
}

}  // namespace

Status LoadReplayInput(const InputRequest& request, ReplayInput* input)
{
    *input = ReplayInput();
    if (request.path.empty()) return FromScene(request, input);
    std::error_code ec;
    // With the error_code overload a failed check does not throw; the path is then treated as a
    // detection file.
    if (fs::is_directory(request.path, ec)) return FromSequenceDirectory(request, input);
    return FromDetectionFile(request, input);
}

Status WriteSceneDirectory(const SyntheticScene& scene, const std::string& directory)
{
    const fs::path dir(directory);
    std::string det;
    for (std::size_t f = 0; f < scene.detections.size(); ++f) {
        for (const SceneDetection& d : scene.detections[f]) {
            char line[160];
            // Corners become left, top, width and height, so 10 to 110 is written as width 100.
            // Nine significant digits are enough to restore a float score exactly.
            std::snprintf(line, sizeof(line), "%zu,-1,%d,%d,%d,%d,%.9g,%d,-1,-1\n", f + 1, d.left,
                          d.top, d.right - d.left, d.bottom - d.top, static_cast<double>(d.conf), d.label);
            det += line;
        }
    }
    std::string gt;
    for (const MotRow& row : scene.groundTruth) {
        char line[160];
        std::snprintf(line, sizeof(line), "%d,%d,%g,%g,%g,%g,%g,%g,%.2f\n", row.frame, row.id,
                      row.box.left, row.box.top, row.box.width, row.box.height, row.Column(7),
                      row.Column(8), row.Column(9));
        gt += line;
    }
    Status written = WriteTextFile((dir / "det" / "det.txt").string(), det);
    // Each step runs only if the previous one succeeded; files already written stay in place after
    // a failure.
    if (written.ok()) written = WriteTextFile((dir / "gt" / "gt.txt").string(), gt);
    if (written.ok()) written = WriteTextFile((dir / "seqinfo.ini").string(), FormatSeqInfo(scene.info));
    return written;
}

}  // namespace veduz_tools
