#include "eval/EvalSequence.h"

#include <algorithm>

namespace veduz_tools {
namespace {

TrackIds IndexIds(const EvalSequence& sequence, std::vector<EvalBox> EvalFrame::*side)
{
    TrackIds ids;
    for (const EvalFrame& frame : sequence) {
        for (const EvalBox& box : frame.*side) ids.index.emplace(box.id, 0);
    }
    for (auto& entry : ids.index) {
        entry.second = static_cast<int>(ids.ids.size());
        ids.ids.push_back(entry.first);
    }
    ids.boxes.assign(ids.ids.size(), 0);
    for (const EvalFrame& frame : sequence) {
        for (const EvalBox& box : frame.*side) ++ids.boxes[ids.index[box.id]];
    }
    return ids;
}

}  // namespace

TrackIds GtTrackIds(const EvalSequence& sequence)
{
    return IndexIds(sequence, &EvalFrame::gt);
}

TrackIds TrackerTrackIds(const EvalSequence& sequence)
{
    return IndexIds(sequence, &EvalFrame::tracker);
}

// As TrackEval's _calculate_box_ious computes it, to the bit: the box turned
// into corners (x0, y0, x0 + w, y0 + h), each area taken from its corners,
// the intersection from the clipped corners, and the intersection set to 0
// where an area or the union is at most machine epsilon (then a union of 1).
double BoxIou(const MotBox& a, const MotBox& b)
{
    const double aRight = a.left + a.width;
    const double aBottom = a.top + a.height;
    const double bRight = b.left + b.width;
    const double bBottom = b.top + b.height;
    const double width = std::max(std::min(aRight, bRight) - std::max(a.left, b.left), 0.0);
    const double height = std::max(std::min(aBottom, bBottom) - std::max(a.top, b.top), 0.0);
    const double intersection = width * height;
    const double areaA = (aRight - a.left) * (aBottom - a.top);
    const double areaB = (bRight - b.left) * (bBottom - b.top);
    const double unionArea = areaA + areaB - intersection;
    if (areaA <= kMachineEpsilon || areaB <= kMachineEpsilon || unionArea <= kMachineEpsilon)
        return 0.0;
    return intersection / unionArea;
}

std::vector<double> FrameIou(const EvalFrame& frame)
{
    std::vector<double> iou(frame.gt.size() * frame.tracker.size());
    for (std::size_t g = 0; g < frame.gt.size(); ++g) {
        for (std::size_t t = 0; t < frame.tracker.size(); ++t) {
            iou[g * frame.tracker.size() + t] = BoxIou(frame.gt[g].box, frame.tracker[t].box);
        }
    }
    return iou;
}

}  // namespace veduz_tools

namespace veduz_tools {

SequenceIou ComputeSequenceIou(const EvalSequence& sequence)
{
    SequenceIou ious;
    ious.reserve(sequence.size());
    for (const EvalFrame& frame : sequence) ious.push_back(FrameIou(frame));
    return ious;
}

}  // namespace veduz_tools
