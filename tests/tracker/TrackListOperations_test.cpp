// Union, difference and duplicate removal of track lists keyed by trackId.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TrackerProbe.h"

namespace {

using tracker_test::IdsOf;
using tracker_test::TrackWith;
using ZQCF::BYTETracker;
using ZQCF::BYTETrackerProbe;
using ZQCF::STrack;

// A list of tracks with these ids; each track's conf marks its list and
// position (list + position / 100), so a result shows where each came from.
std::vector<STrack> Tracks(const std::vector<int>& ids, float list)
{
    std::vector<STrack> tracks;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // The mark uses the same float arithmetic as A and B below, so results can be compared
        // with == instead of a tolerance. Tracks({4, 6, 4}, 2.0f) gives the marks 2.00, 2.01 and
        // 2.02.
        tracks.push_back(TrackWith(ids[k], {0, 0, 9, 9}, 1, 1, list + 0.01f * k));
    }
    return tracks;
}

// Reads the marks back in list order. Unlike ids, marks tell apart two elements that share an id,
// which the cases with repeats depend on.
std::vector<float> MarksOf(const std::vector<STrack>& tracks)
{
    std::vector<float> marks;
    for (const STrack& t : tracks) marks.push_back(t.conf);
    return marks;
}

// Marks of the elements a and b: element k of list 1 or 2.
float A(int k)
{
    return 1.0f + 0.01f * k;
}

float B(int k)
{
    return 2.0f + 0.01f * k;
}

struct JointCase {
    const char* name;
    std::vector<int> a;
    std::vector<int> b;
    std::vector<float> marks;  // the result's elements, by origin
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const JointCase& c, std::ostream* os)
{
    *os << c.name;
}

class JointStracksOf : public ::testing::TestWithParam<JointCase> {};

// Runs one case through the union three ways against the same marks: into a new list, over its
// first input, and as pointers. The first list passes through whole, repeats included; an element
// of the second joins only when its id has not been seen in either.
TEST_P(JointStracksOf, KeepsAllOfTheFirstThenNewIdsOfTheSecond)
{
    const JointCase& c = GetParam();
    const std::vector<STrack> a = Tracks(c.a, 1.0f);
    std::vector<STrack> b = Tracks(c.b, 2.0f);
    EXPECT_EQ(MarksOf(BYTETrackerProbe::JointStracks(a, b)), c.marks);
    // A copy, because the next call passes one vector as both first input and output; a union that
    // cleared its output first would lose that input.
    std::vector<STrack> inPlace = a;
    BYTETrackerProbe::JointStracksInPlace(inPlace, b);
    EXPECT_EQ(MarksOf(inPlace), c.marks) << "union into its first list";

    std::vector<STrack> aCopy = a;
    std::vector<STrack*> pointers;
    // Pointers are taken once aCopy is complete, since a vector that grew afterwards could move
    // its elements and leave them dangling.
    for (STrack& t : aCopy) pointers.push_back(&t);
    std::vector<const STrack*> expected;
    for (float mark : c.marks) {
        // Turns a mark back into a position: 2.01 becomes 201.5, truncated to 201, and 201 % 100
        // is 1, so &b[1]. Adding 0.5 rounds, as the float product may fall just below 201. This
        // works for positions below 100.
        const int k = static_cast<int>(mark * 100.0f + 0.5f) % 100;
        expected.push_back(mark < 2.0f ? &aCopy[k] : &b[k]);
    }
    const std::vector<STrack*> joint = BYTETrackerProbe::JointStracks(pointers, b);
    // Addresses are compared, so an equal copy of a track would not pass. The range constructor
    // adds the const that expected's element type has.
    EXPECT_EQ(std::vector<const STrack*>(joint.begin(), joint.end()), expected)
        << "pointers go to the lists' own elements";
}

// FirstEmpty shows that repeats within the second list are dropped too: of ids 4, 6, 4 the last
// finds 4 already taken, which leaves B(0) and B(1).
INSTANTIATE_TEST_SUITE_P(
    Lists, JointStracksOf,
    ::testing::Values(JointCase{"FirstEmpty", {}, {4, 6, 4}, {B(0), B(1)}},
                      JointCase{"SecondEmptyKeepsDuplicates", {3, 3, 1}, {}, {A(0), A(1), A(2)}},
                      JointCase{"SecondHoldsAnIdOfTheFirst", {1, 2}, {2, 5}, {A(0), A(1), B(1)}},
                      JointCase{"NewIdTwiceInTheSecond", {1}, {7, 7, 8}, {A(0), B(0), B(2)}}),
    [](const auto& param) { return std::string(param.param.name); });

struct SubCase {
    const char* name;
    std::vector<int> a;
    std::vector<int> b;
    // In ascending order of id, not in list order; where a kept id repeats, the mark of its first
    // element.
    std::vector<float> marks;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const SubCase& c, std::ostream* os)
{
    *os << c.name;
}

class SubStracksOf : public ::testing::TestWithParam<SubCase> {};

TEST_P(SubStracksOf, LeavesTheOtherIdsInAscendingOrder)
{
    const SubCase& c = GetParam();
    BYTETracker tracker(30, 15);
    // The probe holds a reference to the tracker, so the tracker is declared first and outlives
    // it.
    BYTETrackerProbe probe(tracker);
    EXPECT_EQ(MarksOf(probe.SubStracks(Tracks(c.a, 1.0f), Tracks(c.b, 2.0f))), c.marks);
    // In place the list is compacted when it keeps its order, else rebuilt.
    std::vector<STrack> inPlace = Tracks(c.a, 1.0f);
    probe.SubStracksInPlace(inPlace, Tracks(c.b, 2.0f));
    EXPECT_EQ(MarksOf(inPlace), c.marks) << "written over the first list";
    std::vector<int> ids = c.b;
    // This overload takes ascending ids, while a case may list them in another order:
    // EveryIdRemoved gives 1, 9, 2, sorted here to 1, 2, 9.
    std::sort(ids.begin(), ids.end());
    std::vector<STrack> byIds = Tracks(c.a, 1.0f);
    probe.SubStracksOfIdsInPlace(byIds, ids);
    EXPECT_EQ(MarksOf(byIds), c.marks) << "ids given as a sorted list";
}

// OneIdRemoved takes 5 from 7, 3, 5; the rest sorts to 3, 7, found at positions 1 and 0. In
// AscendingUntilTheLast the ids 1, 5, 3 break their order at the final element, so a list that
// looked sorted until then must still come out as 1, 3, 5.
INSTANTIATE_TEST_SUITE_P(
    Lists, SubStracksOf,
    ::testing::Values(SubCase{"OneIdRemoved", {7, 3, 5}, {5}, {A(1), A(0)}},
                      SubCase{
                          "SecondEmptySortsAndKeepsTheFirstOfEachId", {4, 2, 4}, {}, {A(1), A(0)}},
                      SubCase{"FirstEmpty", {}, {1, 2}, {}},
                      SubCase{"EveryIdRemoved", {2, 1}, {1, 9, 2}, {}},
                      SubCase{"RepeatedIdRemovedWhole", {6, 6, 1}, {6}, {A(2)}},
                      SubCase{"AscendingListKeepsItsOrder", {1, 4, 6, 9}, {4}, {A(0), A(2), A(3)}},
                      SubCase{"AscendingWithARepeat", {3, 3, 5}, {}, {A(0), A(2)}},
                      SubCase{"AscendingUntilTheLast", {1, 5, 3}, {}, {A(0), A(2), A(1)}},
                      SubCase{"NothingRemoved", {2, 8}, {5}, {A(0), A(1)}}),
    [](const auto& param) { return std::string(param.param.name); });

struct KeepCase {
    const char* name;
    // One flag per list element, by position; nonzero drops the element.
    std::vector<unsigned char> marked;
    std::vector<float> kept;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const KeepCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeepUnmarkedOf : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepUnmarkedOf, KeepsTheUnmarkedInOrderCopiedOrInPlace)
{
    const KeepCase& c = GetParam();
    // The elements share the id 7, so a filter that went by id instead of position would fail.
    const std::vector<STrack> list = Tracks(std::vector<int>(c.marked.size(), 7), 1.0f);
    std::vector<STrack> copied;
    BYTETrackerProbe::KeepUnmarked(list, c.marked, copied);
    EXPECT_EQ(MarksOf(copied), c.kept);
    std::vector<STrack> inPlace = list;
    BYTETrackerProbe::KeepUnmarked(inPlace, c.marked, inPlace);
    EXPECT_EQ(MarksOf(inPlace), c.kept) << "filtered in place";
}

// With 0, 1, 0, 1, 0 the elements at positions 2 and 4 move down by one and two places, so the gap
// has to grow with each mark passed.
INSTANTIATE_TEST_SUITE_P(
    Marks, KeepUnmarkedOf,
    ::testing::Values(KeepCase{"NoneMarked", {0, 0, 0}, {A(0), A(1), A(2)}},
                      KeepCase{"FirstMarked", {1, 0, 0}, {A(1), A(2)}},
                      KeepCase{"MiddleMarked", {0, 1, 0, 0}, {A(0), A(2), A(3)}},
                      KeepCase{"LastMarked", {0, 0, 1}, {A(0), A(1)}},
                      KeepCase{"MarksApart", {0, 1, 0, 1, 0}, {A(0), A(2), A(4)}},
                      KeepCase{"AllMarked", {1, 1}, {}}, KeepCase{"Empty", {}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

struct DuplicateCase {
    const char* name;
    ZQCF::TrackBox lostBox;  // against a tracked box (0, 0, 99, 99)
    // Ages are frameId - firstFrame, in frames, for the pair under test.
    int trackedAge;
    int lostAge;
    bool trackedKept;
    bool lostKept;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const DuplicateCase& c, std::ostream* os)
{
    *os << c.name;
}

class RemoveDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(RemoveDuplicates, DropsTheYoungerOfAnOverlappingPair)
{
    const DuplicateCase& c = GetParam();
    BYTETracker tracker(30, 15);
    BYTETrackerProbe probe(tracker);
    // Tracked tracks end at frame 20 and lost ones at 18, so comparing ages differs from comparing
    // first frames: in EqualAgeKeepsTheLost the pair starts at frames 16 and 14, yet both are 4
    // old. Tracks 1 and 4 overlap nothing and must survive.
    const std::vector<STrack> tracked = {TrackWith(2, {0, 0, 99, 99}, 20 - c.trackedAge, 20),
                                         TrackWith(1, {500, 0, 599, 99}, 1, 20)};
    const std::vector<STrack> lost = {TrackWith(3, c.lostBox, 18 - c.lostAge, 18),
                                      TrackWith(4, {900, 0, 999, 99}, 1, 18)};
    std::vector<STrack> keptTracked;
    std::vector<STrack> keptLost;
    probe.RemoveDuplicateStracks(tracked, lost, keptTracked, keptLost);
    // Id 2 stays ahead of 1 because the kept lists follow input order, not id order.
    const std::vector<int> trackedIds =
        c.trackedKept ? std::vector<int>{2, 1} : std::vector<int>{1};
    EXPECT_EQ(IdsOf(keptTracked), trackedIds);
    EXPECT_EQ(IdsOf(keptLost), c.lostKept ? (std::vector<int>{3, 4}) : (std::vector<int>{4}));

    std::vector<STrack> inPlace = tracked;
    probe.RemoveDuplicateStracks(inPlace, lost, inPlace, keptLost);
    EXPECT_EQ(IdsOf(inPlace), trackedIds) << "tracked list filtered in place";
}

// Corners are inclusive, so 0 to 99 spans 100 pixels. The distances 0.1 and 0.2 fall on either
// side of the duplicate limit, and at equal age the tracked one goes.
INSTANTIATE_TEST_SUITE_P(
    Pairs, RemoveDuplicates,
    ::testing::Values(
        // IoU 0.9: 90 x 100 of 100 x 100 pixels.
        DuplicateCase{"OlderTrackedSurvives", {0, 0, 89, 99}, 10, 4, true, false},
        DuplicateCase{"EqualAgeKeepsTheLost", {0, 0, 89, 99}, 4, 4, false, true},
        DuplicateCase{"OlderLostSurvives", {0, 0, 89, 99}, 4, 10, false, true},
        // IoU 0.8: distance 0.2, not a duplicate.
        DuplicateCase{"DistantEnoughPairStays", {0, 0, 79, 99}, 10, 4, true, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RemoveDuplicateStracks, EmptyListLeavesTheOtherWhole)
{
    BYTETracker tracker(30, 15);
    BYTETrackerProbe probe(tracker);
    // Both tracks have the same box, yet neither may be dropped: overlap counts between the two
    // lists, not within one.
    const std::vector<STrack> tracks = {TrackWith(5, {0, 0, 9, 9}), TrackWith(2, {0, 0, 9, 9})};
    std::vector<STrack> keptTracked;
    std::vector<STrack> keptLost;
    probe.RemoveDuplicateStracks(tracks, {}, keptTracked, keptLost);
    EXPECT_EQ(IdsOf(keptTracked), (std::vector<int>{5, 2}));
    EXPECT_TRUE(keptLost.empty());
    // keptTracked still holds 5 and 2 from the call above, so this also checks that outputs are
    // replaced, not appended to.
    probe.RemoveDuplicateStracks({}, tracks, keptTracked, keptLost);
    EXPECT_TRUE(keptTracked.empty());
    EXPECT_EQ(IdsOf(keptLost), (std::vector<int>{5, 2}));
}

}  // namespace
