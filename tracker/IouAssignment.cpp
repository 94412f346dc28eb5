// IoU matrix, IoU distance and the linear assignment of tracks to detections.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "diag/Logger.h"
#include "tracker/BYTETracker.h"

namespace ZQCF {

namespace {

const char* const kTag = "BYTETracker";

// 2^-52: a distance this close to 1 is no overlap.
constexpr double kNoOverlapTolerance = 2.220446049250313e-16;

// IoU of boxes whose intersection is iw + 1 by ih + 1 pixels. Inlined into
// the pair loops, which a call would cost their registers.
inline __attribute__((always_inline)) float OverlapIou(const PixelBox& a, const PixelBox& b,
                                                       int64_t iw, int64_t ih)
{
    const char* const kFunc = "Ious";
    const float inter = static_cast<float>(iw + 1) * static_cast<float>(ih + 1);
    const double ua = static_cast<double>((b.area + a.area) - inter);
    if (ua < 1e-9) {
        VRL_LOGW("IOU: ua: %f", 797, ua);
        return 0.0f;
    }
    // Values above 2 only ever meet the clamp; capped so the narrowing is defined.
    const double quotient = static_cast<double>(inter) / (ua + 1e-6);
    float iou = static_cast<float>(std::isnan(quotient) ? quotient : std::min(quotient, 2.0));
    if (iou > 1.0f) {
        iou = 1.0f;
        VRL_LOGW("iou larger 1: %f", 802, static_cast<double>(iou));
    }
    if (std::isnan(iou)) {
        VRL_LOGW("iou is nan", 805);
        iou = 0.0f;
    }
    return iou;
}

// Most pairs do not overlap: that test is kept small enough to be inlined.
inline float Iou(const PixelBox& a, const PixelBox& b)
{
    // Apart on x, the commonest case, told by two comparisons: then the
    // smaller end lies before the larger start and iw below is negative.
    if (a.x1 > b.x2 || b.x1 > a.x2) return 0.0f;
    const int64_t iw = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
    if (iw < 0) return 0.0f;
    const int64_t ih = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
    if (ih < 0) return 0.0f;
    return OverlapIou(a, b, iw, ih);
}

// out(i, k) = valueOf(IoU of a[i] and b[k]); empty when either list is.
template <typename ValueOf>
void FillIous(const std::vector<PixelBox>& a, const std::vector<PixelBox>& b, DistanceMatrix& out,
              ValueOf valueOf)
{
    if (a.empty() || b.empty()) {
        out.Clear();
        return;
    }
    out.Reshape(static_cast<int>(a.size()), static_cast<int>(b.size()));
    double* values = out.data();
    const PixelBox* rowBoxes = a.data();
    const PixelBox* columnBoxes = b.data();
    const std::size_t rows = a.size();
    const std::size_t cols = b.size();
    // Column by column, so that warnings come in the same order as ever.
    for (std::size_t k = 0; k < cols; ++k) {
        const PixelBox box = columnBoxes[k];
        double* column = values + k;
        for (std::size_t i = 0; i < rows; ++i) {
            column[i * cols] = valueOf(Iou(rowBoxes[i], box));
        }
    }
}

// boxes = the pixel boxes of the tracks' boxTlbr, in order.
template <typename List>
void CollectBoxes(const List& tracks, std::vector<PixelBox>& boxes)
{
    boxes.resize(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        boxes[i] = PixelBoxOf(TrackOf(tracks[i]).boxTlbr);
}

}  // namespace

void BYTETracker::Ious(const std::vector<TrackBox>& a, const std::vector<TrackBox>& b,
                       DistanceMatrix& ious)
{
    std::vector<PixelBox> pixelA;
    std::vector<PixelBox> pixelB;
    for (const TrackBox& box : a) pixelA.push_back(PixelBoxOf(box));
    for (const TrackBox& box : b) pixelB.push_back(PixelBoxOf(box));
    FillIous(pixelA, pixelB, ious, [](float iou) { return iou; });
}

void BYTETracker::IouDistance(const std::vector<STrack*>& a, const std::vector<STrack>& b,
                              DistanceMatrix& dists, int& distSizeA, int& distSizeB)
{
    DistancesOfLists(a, b, dists, distSizeA, distSizeB);
}

void BYTETracker::IouDistance(const std::vector<STrack*>& a, const std::vector<STrack*>& b,
                              DistanceMatrix& dists, int& distSizeA, int& distSizeB)
{
    DistancesOfLists(a, b, dists, distSizeA, distSizeB);
}

void BYTETracker::IouDistance(const std::vector<STrack>& a, const std::vector<STrack>& b,
                              DistanceMatrix& dists)
{
    dists.Clear();
    int rows = 0;
    int cols = 0;
    DistancesOfLists(a, b, dists, rows, cols);
}

template <typename ListA, typename ListB>
void BYTETracker::DistancesOfLists(const ListA& a, const ListB& b, DistanceMatrix& dists,
                                   int& distSizeA, int& distSizeB)
{
    distSizeA = static_cast<int>(a.size());
    distSizeB = static_cast<int>(b.size());
    if (a.empty() || b.empty()) return;
    CollectBoxes(a, work.boxesA);
    CollectBoxes(b, work.boxesB);
    DistancesOfCollectedBoxes(dists);
}

void BYTETracker::DistancesOfCollectedBoxes(DistanceMatrix& dists)
{
    FillIous(work.boxesA, work.boxesB, dists, [](float iou) { return 1.0f - iou; });
}

void BYTETracker::ClosePairs(const std::vector<STrack>& a, const std::vector<STrack>& b,
                             float below, std::vector<TrackMatch>& pairs)
{
    pairs.clear();
    if (a.empty() || b.empty()) return;
    CollectBoxes(a, work.boxesA);
    const PixelBox* const boxesA = work.boxesA.data();
    const std::size_t rows = a.size();
    const std::size_t cols = b.size();
    // The pairs in the order FillIous visits them, so that warnings come in
    // the same order as from a full distance matrix.
    for (std::size_t k = 0; k < cols; ++k) {
        const PixelBox box = PixelBoxOf(b[k].boxTlbr);
        for (std::size_t i = 0; i < rows; ++i) {
            if (1.0f - Iou(boxesA[i], box) < below) {
                pairs.push_back({static_cast<int>(i), static_cast<int>(k)});
            }
        }
    }
}

void BYTETracker::LinearAssignment(const DistanceMatrix& dists, int distSizeA, int distSizeB,
                                   std::vector<TrackMatch>& matches, std::vector<int>& uTrack,
                                   std::vector<int>& uDetection)
{
    const char* const kFunc = "LinearAssignment";
    if (dists.rows == 0) {
        for (int i = 0; i < distSizeA; ++i) uTrack.push_back(i);
        for (int j = 0; j < distSizeB; ++j) uDetection.push_back(j);
        return;
    }
    VRL_LOGD("%d, %d", 670, distSizeA, distSizeB);
    VRL_LOGD("%d, %d", 671, dists.rows, dists.cols);

    // Row-major distances are the detection-by-track costs in the solver's
    // column-major order: cost (detection j, track i) at j + cols * i.
    VRL_LOGD("%d, %d", 682, dists.cols, dists.rows);
    std::vector<int>& matchRes = work.matchRes;
    matchRes.assign(static_cast<std::size_t>(dists.cols), -1);
    double totalCost = 0.0;
    mHungarianAlgorithm->AssignmentOptimal(matchRes.data(), &totalCost, dists.data(), dists.cols,
                                           dists.rows);
    VRL_LOGD("matchRes_size: %d", 685, static_cast<int>(matchRes.size()));

    // Tracks that some detection was assigned to, kept or not.
    std::vector<unsigned char>& assigned = work.assignedTracks;
    assigned.assign(static_cast<std::size_t>(std::max(distSizeA, 0)), 0);
    for (int j = 0; j < dists.cols; ++j) {
        const int t = matchRes[static_cast<std::size_t>(j)];
        if (t < 0) {
            uDetection.push_back(j);
            VRL_LOGD("unmatched_b_track: %d", 701, j);
            continue;
        }
        if (t < distSizeA) assigned[static_cast<std::size_t>(t)] = 1;
        VRL_LOGD("matchRes[%d]: %d", 688, j, t);
        if (std::fabs(dists.at(t, j) - 1.0) < kNoOverlapTolerance) {
            uDetection.push_back(j);
            uTrack.push_back(t);
            VRL_LOGD("unmatched_b_track: %d", 692, j);
        } else {
            matches.push_back({t, j});
        }
    }

    if (distSizeA == 1 && distSizeB == 1) return;
    for (int i = 0; i < distSizeA; ++i) {
        if (!assigned[static_cast<std::size_t>(i)]) {
            uTrack.push_back(i);
            VRL_LOGD("unmatched_a_track: %d", 714, i);
        }
    }
}

}  // namespace ZQCF
