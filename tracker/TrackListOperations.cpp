// Track lists keyed by trackId: union, difference and the removal of
// tracked/lost duplicates.
#include <algorithm>
#include <functional>

#include "tracker/BYTETracker.h"

namespace ZQCF {

namespace {

// Distance below which a tracked and a lost track cover the same object.
constexpr float kDuplicateDistance = 0.15f;

template <typename Element>
bool HoldsId(const std::vector<Element>& list, int trackId)
{
    return std::any_of(list.begin(), list.end(),
                       [trackId](const Element& e) { return TrackOf(e).trackId == trackId; });
}

}  // namespace

void BYTETracker::KeepUnmarked(const std::vector<STrack>& list,
                               const std::vector<unsigned char>& marked, std::vector<STrack>& kept)
{
    if (&kept != &list) {
        kept.clear();
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (!marked[k]) kept.push_back(list[k]);
        }
        return;
    }
    // The tracks before the first marked one stay where they are; usually
    // none is marked and nothing moves.
    const std::size_t size = kept.size();
    std::size_t next = 0;
    while (next < size && !marked[next]) ++next;
    for (std::size_t k = next; k < size; ++k) {
        if (marked[k]) continue;
        kept[next] = kept[k];
        ++next;
    }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(next), kept.end());
}

void BYTETracker::JointStracks(const std::vector<STrack*>& a, std::vector<STrack>& b,
                               std::vector<STrack*>& joint)
{
    joint.assign(a.begin(), a.end());
    for (STrack& track : b) {
        if (!HoldsId(joint, track.trackId)) joint.push_back(&track);
    }
}

void BYTETracker::JointStracks(const std::vector<STrack>& a, const std::vector<STrack>& b,
                               std::vector<STrack>& joint)
{
    if (&joint != &a) joint.assign(a.begin(), a.end());
    for (const STrack& track : b) {
        if (!HoldsId(joint, track.trackId)) joint.push_back(track);
    }
}

void BYTETracker::CollectJoining()
{
    work.joining.clear();
    const STrack* const first = trackedStracks.data();
    const STrack* const end = first + trackedStracks.size();
    const std::less<const STrack*> before;
    const auto joins = [&](const STrack* candidate) {
        // A Tracked track of the tracked list holds its own id there: most
        // activated tracks are such, and need no search.
        if (candidate->state == Tracked && !before(candidate, first) && before(candidate, end)) {
            return false;
        }
        for (const STrack& track : trackedStracks) {
            if (track.state == Tracked && track.trackId == candidate->trackId) return false;
        }
        return !HoldsId(work.joining, candidate->trackId);
    };
    for (const STrack* track : work.activatedStracks) {
        if (joins(track)) work.joining.push_back(*track);
    }
    for (const STrack* track : work.refindStracks) {
        if (joins(track)) work.joining.push_back(*track);
    }
}

namespace {

// The first occurrence of each id of a, ascending by id, as (id, index).
// True when that is all of a in its own order.
bool SortedFirstIds(const std::vector<STrack>& a, std::vector<std::pair<int, int>>& order)
{
    order.clear();
    bool ascending = true;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const int id = a[k].trackId;
        ascending = ascending && (order.empty() || order.back().first < id);
        order.emplace_back(id, static_cast<int>(k));
    }
    // A list in strictly ascending id order (as the lost list is kept) is
    // its own order, with no repeated id: sorting would change nothing.
    if (ascending) return true;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end(),
                            [](const auto& x, const auto& y) { return x.first == y.first; }),
                order.end());
    return false;
}

// True when the kept entries of order (index >= 0) come in list order, so
// that the list can be compacted in place.
bool KeptInListOrder(const std::vector<std::pair<int, int>>& order)
{
    int last = -1;
    for (const auto& entry : order) {
        if (entry.second < 0) continue;
        if (entry.second <= last) return false;
        last = entry.second;
    }
    return true;
}

}  // namespace

void BYTETracker::KeepInIdOrder(const std::vector<STrack>& a, bool whole, std::vector<STrack>& rest)
{
    // A list in id order that loses nothing is its own result.
    if (whole && &rest == &a) return;
    const std::vector<std::pair<int, int>>& order = work.idOrder;
    // Usually the list is in id order already (it was made so a frame
    // before), and nothing moves; otherwise the tracks are copied in order.
    if (&rest == &a && KeptInListOrder(order)) {
        std::size_t next = 0;
        for (const auto& entry : order) {
            if (entry.second < 0) continue;
            const std::size_t k = static_cast<std::size_t>(entry.second);
            if (k != next) rest[next] = rest[k];
            ++next;
        }
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(next), rest.end());
        return;
    }
    std::vector<STrack>& out = &rest == &a ? work.rest : rest;
    out.clear();
    for (const auto& entry : order) {
        if (entry.second >= 0) out.push_back(a[static_cast<std::size_t>(entry.second)]);
    }
    if (&out != &rest) rest.swap(out);
}

void BYTETracker::SubStracks(const std::vector<STrack>& a, const std::vector<STrack>& b,
                             std::vector<STrack>& rest)
{
    if (a.empty()) {
        rest.clear();
        return;
    }
    std::vector<std::pair<int, int>>& order = work.idOrder;
    bool whole = SortedFirstIds(a, order);
    // An erased entry keeps its id with index -1.
    for (const STrack& track : b) {
        auto it = std::lower_bound(order.begin(), order.end(), std::make_pair(track.trackId, -1));
        if (it == order.end() || it->first != track.trackId) continue;
        it->second = -1;
        whole = false;
    }
    KeepInIdOrder(a, whole, rest);
}

void BYTETracker::SubStracks(const std::vector<STrack>& a, const std::vector<int>& sortedIds,
                             std::vector<STrack>& rest)
{
    if (a.empty()) {
        rest.clear();
        return;
    }
    std::vector<std::pair<int, int>>& order = work.idOrder;
    bool whole = SortedFirstIds(a, order);
    for (auto& entry : order) {
        if (!std::binary_search(sortedIds.begin(), sortedIds.end(), entry.first)) continue;
        entry.second = -1;
        whole = false;
    }
    KeepInIdOrder(a, whole, rest);
}

void BYTETracker::ForgetDeadRemovedIds()
{
    const auto dead = [this](int id) {
        return !HoldsId(trackedStracks, id) && !HoldsId(lostStracks, id);
    };
    removedStracks.erase(std::remove_if(removedStracks.begin(), removedStracks.end(), dead),
                         removedStracks.end());
}

void BYTETracker::RemoveDuplicateStracks(const std::vector<STrack>& a, const std::vector<STrack>& b,
                                         std::vector<STrack>& keptTracked,
                                         std::vector<STrack>& keptLost)
{
    MarkDuplicateStracks(a, b);
    KeepUnmarked(a, work.markedA, keptTracked);
    KeepUnmarked(b, work.markedB, keptLost);
}

bool BYTETracker::MarkDuplicateStracks(const std::vector<STrack>& a, const std::vector<STrack>& b)
{
    ClosePairs(a, b, kDuplicateDistance, work.closePairs);
    work.markedA.assign(a.size(), 0);
    work.markedB.assign(b.size(), 0);
    // Each pair's verdict depends on the two ages alone, not on the order.
    for (const TrackMatch& pair : work.closePairs) {
        const STrack& trackA = a[static_cast<std::size_t>(pair[0])];
        const STrack& trackB = b[static_cast<std::size_t>(pair[1])];
        const int ageA = trackA.frameId - trackA.firstFrame;
        const int ageB = trackB.frameId - trackB.firstFrame;
        if (ageA > ageB) {
            work.markedB[static_cast<std::size_t>(pair[1])] = 1;
        } else {
            work.markedA[static_cast<std::size_t>(pair[0])] = 1;
        }
    }
    return !work.closePairs.empty();
}

}  // namespace ZQCF
