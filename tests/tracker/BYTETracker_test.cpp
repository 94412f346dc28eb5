// A tracker's life cycle and its update over short scripted sequences.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "LogCapture.h"
#include "TrackerProbe.h"
#include "math/FloatToInt.h"

namespace {

// The next non-throwing allocation fails when set.
bool gFailNextNothrowAllocation = false;

}  // namespace

// Replaces the global non-throwing operator new for the whole test program, so the solver's
// allocation can be made to fail on demand. The flag is cleared before null is returned, so
// exactly one allocation fails and a retry succeeds.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gFailNextNothrowAllocation) {
        gFailNextNothrowAllocation = false;
        return nullptr;
    }
    // The function is noexcept, so an exception that escaped from the ordinary operator new would
    // end the program; it becomes the null that callers of the non-throwing form expect.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using tracker_test::Cell;
using tracker_test::DetRow;
using tracker_test::Frame;
using tracker_test::IdsOf;
using veduz_test::LogCapture;
using ZQCF::AssociationEntry;
using ZQCF::AssociationRecord;
using ZQCF::BYTETracker;
using ZQCF::BYTETrackerProbe;
using ZQCF::STrack;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Track objects log under a tag of their own, so texts filtered by this one hold the tracker's
// lines alone.
const char* const kTag = "VRL.VeDuz.BYTETracker";

// A detection at cell k moved by (dx, dy) pixels.
DetRow Moved(int k, int dx, int dy, float conf = 0.9f)
{
    // Both edges of an axis move together, which keeps the size: cell 0 spans 10, 10, 110, 210,
    // and moved by (2, 0) it spans 12, 10, 112, 210.
    DetRow r = Cell(k, conf);
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Neighbouring cells do not overlap: they are 100 pixels wide and cell 8 starts at 970, which is
// 10 + 8 * 120. A track therefore matches a detection in its own cell and not one next door.
std::vector<DetRow> Cells(int count, float conf = 0.9f)
{
    std::vector<DetRow> rows;
    for (int k = 0; k < count; ++k) rows.push_back(Cell(k, conf));
    return rows;
}

// The state has to be checked because a list's name does not settle it: a timed-out track stays in
// the lost list for one more update with the state Removed.
std::vector<int> IdsWithState(const std::vector<STrack>& tracks, int state)
{
    std::vector<int> ids;
    for (const STrack& t : tracks) {
        if (t.state == state) ids.push_back(t.trackId);
    }
    return ids;
}

// The record stores corners cut toward zero and an unchanged score. The track passed in must be a
// copy from the right moment: before the update for the first and second association, after it for
// the final one.
void ExpectEntryOf(const AssociationEntry& entry, const STrack& track)
{
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(entry.box[c], ZQCF::FloatToIntTowardZero(track.boxTlbr[c])) << "corner " << c;
    }
    EXPECT_EQ(entry.score, track.conf);
}

struct MaxTimeLostCase {
    int frameRate;
    int bufferLength;
    int maxTimeLost;
};

class MaxTimeLostOf : public ::testing::TestWithParam<MaxTimeLostCase> {};

TEST_P(MaxTimeLostOf, IsTheScaledBufferTowardZero)
{
    const MaxTimeLostCase& c = GetParam();
    BYTETracker tracker(c.frameRate, c.bufferLength);
    EXPECT_EQ(BYTETrackerProbe(tracker).MaxTimeLost(), c.maxTimeLost);
}

// The limit is frameRate / 30 * bufferLength cut toward zero: 25 / 30 * 15 = 12.5 becomes 12, and
// 60 / 30 * 15 is 30. Results outside the int range stop at its ends, so -60 with INT_MAX gives
// INT_MIN.
INSTANTIATE_TEST_SUITE_P(Constructor, MaxTimeLostOf,
                         ::testing::Values(MaxTimeLostCase{30, 15, 15}, MaxTimeLostCase{25, 15, 12},
                                           MaxTimeLostCase{60, 15, 30}, MaxTimeLostCase{30, 0, 0},
                                           MaxTimeLostCase{INT_MAX, INT_MAX, INT_MAX},
                                           MaxTimeLostCase{-60, INT_MAX, INT_MIN}));

class TrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        STrack::Reset();
        ASSERT_EQ(tracker.Init(), 0);
    }
    // Some tests call Deinit themselves, so a second call on a tracker without a solver has to be
    // harmless.
    void TearDown() override { tracker.Deinit(); }

    // Returns copies, so a result kept from one step can still be compared with the record written
    // by the next. The record is reused and holds what the latest update left in it.
    std::vector<STrack> Step(const std::vector<DetRow>& rows, bool isHuman = true)
    {
        return tracker.Update(Frame(rows), &record, isHuman, 1);
    }
    // Updates without detections until the tracker's frame id is last.
    void EmptyStepsUntil(int last)
    {
        while (probe.FrameId() < last) Step({});
    }

    // 30 / 30 * 15 gives a limit of 15 frames without a match, which the frame numbers in the
    // tests below are built on.
    BYTETracker tracker{30, 15};
    BYTETrackerProbe probe{tracker};
    AssociationRecord record{};
};

TEST_F(TrackerTest, InitTwiceKeepsTheOneSolver)
{
    const ZQCF::HungarianAlgorithm* solver = probe.Solver();
    ASSERT_NE(solver, nullptr);
    EXPECT_EQ(tracker.Init(), 0);
    EXPECT_EQ(probe.Solver(), solver);
}

TEST_F(TrackerTest, FailedSolverAllocationIsReportedAndInitCanBeRetried)
{
    // Init allocates nothing while a solver exists, so the one from SetUp has to go first or the
    // armed failure would stay pending.
    tracker.Deinit();
    LogCapture capture;
    gFailNextNothrowAllocation = true;
    EXPECT_EQ(tracker.Init(), -1);
    EXPECT_EQ(probe.Solver(), nullptr);
    EXPECT_EQ(capture.Texts(kTag),
              std::vector<std::string>{"[Init         ,  16] mHungarianAlgorithm fail!!!"});
    EXPECT_EQ(tracker.Init(), 0);
    EXPECT_NE(probe.Solver(), nullptr);
}

TEST_F(TrackerTest, UpdateWithoutSolverReturnsNothing)
{
    tracker.Deinit();
    LogCapture capture;
    EXPECT_TRUE(Step({Cell(0)}).empty());
    // The frame is counted although nothing is tracked, so the first update after a later Init is
    // no longer frame 1.
    EXPECT_EQ(probe.FrameId(), 1);
    EXPECT_TRUE(probe.Tracked().empty());
    EXPECT_EQ(capture.Count("mHungarianAlgorithm is null"), 1);
}

TEST_F(TrackerTest, DeinitThenInitTracksAgainWithoutRestartingIds)
{
    EXPECT_EQ(IdsOf(Step(Cells(2))), (std::vector<int>{1, 2}));
    EXPECT_EQ(tracker.Deinit(), 0);
    EXPECT_EQ(probe.Solver(), nullptr);
    EXPECT_TRUE(probe.Tracked().empty());
    ASSERT_EQ(tracker.Init(), 0);
    EXPECT_TRUE(Step({Cell(5)}).empty()) << "frame 2: a new track waits for its second match";
    // The track drew id 3 when it was started in frame 2, although it was not returned then.
    // Deinit drops the tracks but leaves both the identifier counters and the frame count alone.
    EXPECT_EQ(IdsOf(Step({Cell(5)})), std::vector<int>{3});
}

TEST_F(TrackerTest, ResetRestartsIdsOfEveryClassButNotTheFrameCount)
{
    // A second tracker with label 3 draws from another counter than the fixture's, so both number
    // their tracks from 1.
    BYTETracker dogs(30, 15);
    ASSERT_EQ(dogs.Init(), 0);
    EXPECT_EQ(IdsOf(dogs.Update(Frame(Cells(3)), &record, false, 3)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(IdsOf(Step(Cells(2))), (std::vector<int>{1, 2}));

    LogCapture capture;
    EXPECT_EQ(tracker.Reset(), 0);
    EXPECT_EQ(capture.Count("[Reset        , 823] enter"), 1);
    EXPECT_EQ(capture.Count("[Reset        , 219] enter, _human_count:2 _cat_count:0 _dog_count:3"),
              1);
    EXPECT_TRUE(probe.Tracked().empty());
    EXPECT_TRUE(probe.Lost().empty());
    EXPECT_TRUE(probe.Removed().empty());
    // The frame count survives the reset. The next update is therefore frame 2, where a new track
    // is not confirmed at once as it would be in frame 1.
    EXPECT_EQ(probe.FrameId(), 1);

    EXPECT_TRUE(Step({Cell(0)}).empty()) << "after a reset new tracks wait for a second match";
    EXPECT_EQ(IdsOf(Step({Cell(0)})), std::vector<int>{1});

    // A new tracker starts at frame 1 and returns its track at once, which makes the restarted
    // counter for label 3 directly visible.
    BYTETracker freshDogs(30, 15);
    ASSERT_EQ(freshDogs.Init(), 0);
    EXPECT_EQ(IdsOf(freshDogs.Update(Frame({Cell(0)}), &record, false, 3)), std::vector<int>{1});
    dogs.Deinit();
    freshDogs.Deinit();
}

TEST_F(TrackerTest, FirstFrameConfirmsEveryTrackInDetectionOrder)
{
    // Scores in mixed order, to show that identifiers follow the order of the detections and not
    // their scores.
    const std::vector<DetRow> rows = {Cell(4, 0.5f), Cell(1, 0.8f), Cell(7, 0.45f)};
    const std::vector<STrack> out = Step(rows);
    ASSERT_EQ(IdsOf(out), (std::vector<int>{1, 2, 3}));
    for (std::size_t k = 0; k < out.size(); ++k) {
        EXPECT_TRUE(out[k].is_activated);
        EXPECT_EQ(out[k].outDet,
                  (std::array<int, 4>{rows[k].left, rows[k].top, rows[k].right, rows[k].bottom}));
        EXPECT_EQ(out[k].conf, rows[k].conf);
        // The frame helper numbers detections from 100 in row order, so the id shows which
        // detection a track came from.
        EXPECT_EQ(out[k].objectInfo.id, 100 + static_cast<int>(k));
    }
    EXPECT_EQ(record.firstMatchCount, 0);
}

struct ScoreCase {
    const char* name;
    float conf;
    bool startsTrack;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const ScoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewTrackScore : public TrackerTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(NewTrackScore, StartsATrackFromPointFourFive)
{
    const ScoreCase& c = GetParam();
    EXPECT_EQ(Step({Cell(0, c.conf)}).size(), c.startsTrack ? 1u : 0u) << "frame 1";
    // Cell 3 does not overlap cell 0, so a track from frame 1 goes unmatched and moves to the lost
    // list. The tracked list then holds at most the new track, which has id 2 and is still
    // unconfirmed.
    Step({Cell(3, c.conf)});
    const std::vector<STrack>& tracked = probe.Tracked();
    ASSERT_EQ(tracked.size(), c.startsTrack ? 1u : 0u) << "frame 2";
    if (c.startsTrack) {
        EXPECT_FALSE(tracked[0].is_activated);
        EXPECT_EQ(tracked[0].trackId, 2);
    }
}

// Two limits are at work: a score of 0.4 already counts as high for matching, but a new track
// needs 0.45. That is why 0.42 starts nothing here although it can confirm a track in the
// SecondMatch cases. NaN compares false with any limit and so starts nothing either.
INSTANTIATE_TEST_SUITE_P(Scores, NewTrackScore,
                         ::testing::Values(ScoreCase{"LowScore", 0.39f, false},
                                           ScoreCase{"SplitThreshold", 0.4f, false},
                                           ScoreCase{"HighButBelowNewTrack", 0.42f, false},
                                           ScoreCase{"JustBelowNewTrack", 0.4499f, false},
                                           ScoreCase{"NewTrackThreshold", 0.45f, true},
                                           ScoreCase{"NotANumber", kNaN, false}),
                         [](const auto& param) { return std::string(param.param.name); });

struct SecondMatchCase {
    const char* name;
    std::vector<DetRow> frame6;  // beside the confirmed track's detection
    bool returned;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const SecondMatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class SecondMatch : public TrackerTest, public ::testing::WithParamInterface<SecondMatchCase> {};

TEST_P(SecondMatch, ConfirmsATrackStartedAfterTheFirstFrame)
{
    const SecondMatchCase& c = GetParam();
    // Four frames leave track 1 settled and move well past frame 1, so the object that appears in
    // frame 5 gets id 2 but is held back as unconfirmed.
    for (int f = 1; f <= 4; ++f) Step({Cell(0)});
    EXPECT_EQ(IdsOf(Step({Cell(0), Cell(5)})), std::vector<int>{1}) << "frame 5";
    std::vector<DetRow> rows = {Cell(0)};
    rows.insert(rows.end(), c.frame6.begin(), c.frame6.end());
    const std::vector<STrack> out = Step(rows);
    EXPECT_EQ(IdsOf(out), c.returned ? (std::vector<int>{1, 2}) : std::vector<int>{1});
    if (!c.returned) {
        // Removed and gone from both lists: nothing needs its id any more.
        EXPECT_EQ(probe.RemovedCount(), 1u);
        EXPECT_TRUE(probe.Removed().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frame6, SecondMatch,
    ::testing::Values(SecondMatchCase{"HighScoreMatch", {Moved(5, 2, 1)}, true},
                      SecondMatchCase{"HighButBelowNewTrack", {Moved(5, 2, 1, 0.41f)}, true},
                      SecondMatchCase{"OnlyLowScore", {Moved(5, 2, 1, 0.3f)}, false},
                      SecondMatchCase{"NoDetection", {}, false},
                      SecondMatchCase{"DetectionElsewhere", {Cell(9)}, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TrackerTest, LowScoreDetectionRescuesATrackedTrack)
{
    const std::vector<STrack> first = Step({Cell(0)});
    ASSERT_EQ(first.size(), 1u);
    // A score of 0.2 keeps the detection out of the first association, so the match has to come
    // from the second.
    const std::vector<STrack> out = Step({Moved(0, 4, -3, 0.2f)});
    ASSERT_EQ(IdsOf(out), std::vector<int>{1});
    EXPECT_EQ(out[0].conf, 0.2f);
    const DetRow moved = Moved(0, 4, -3);
    EXPECT_EQ(out[0].outDet,
              (std::array<int, 4>{moved.left, moved.top, moved.right, moved.bottom}));
    EXPECT_EQ(record.firstMatchCount, 0);
    EXPECT_EQ(record.secondMatchCount, 1);
    // The entry holds the box and the score 0.9 from frame 1, although the track itself has
    // already taken over 0.2.
    ExpectEntryOf(record.secondAssociation[0], first[0]);
}

TEST_F(TrackerTest, LowScoreDetectionWithoutOverlapLosesTheTrack)
{
    Step({Cell(0)});
    EXPECT_TRUE(Step({Cell(3, 0.2f)}).empty());
    EXPECT_EQ(IdsWithState(probe.Lost(), ZQCF::Lost), std::vector<int>{1});
    EXPECT_TRUE(probe.Tracked().empty()) << "a low-score detection starts no track";
}

class RefindAtFrame : public TrackerTest, public ::testing::WithParamInterface<int> {};

// Last matched in frame 1: re-found with its id up to frame 1 + 17.
TEST_P(RefindAtFrame, KeepsTheIdOnlyWithinTheBuffer)
{
    const int frame = GetParam();
    Step({Cell(0)});
    // Leaves the frame count one short, so that the next step is exactly the frame under test.
    EmptyStepsUntil(frame - 1);
    const std::vector<STrack> out = Step({Moved(0, 1, 1)});
    if (frame <= 18) {
        ASSERT_EQ(IdsOf(out), std::vector<int>{1});
        EXPECT_EQ(out[0].state, ZQCF::Tracked);
        EXPECT_TRUE(probe.Lost().empty());
    } else {
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(IdsOf(probe.Tracked()), std::vector<int>{2}) << "a new, unconfirmed track";
    }
}

// 18 and 19 enclose the limit. At frame 17 the gap is 17 - 1 = 16, above 15, so the track is
// marked Removed, but it is still in the lost list when frame 18 looks for matches. During frame
// 18 an unmatched one is dropped, so frame 19 starts a new track.
INSTANTIATE_TEST_SUITE_P(Frames, RefindAtFrame, ::testing::Values(3, 10, 17, 18, 19, 25));

struct RefindScoreCase {
    const char* name;
    float conf;
    bool refound;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const RefindScoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefindScore : public TrackerTest, public ::testing::WithParamInterface<RefindScoreCase> {};

// Lost tracks meet only the high-score detections.
TEST_P(RefindScore, NeedsAHighScoreDetection)
{
    const RefindScoreCase& c = GetParam();
    Step({Cell(0)});
    // An empty frame turns the confirmed track into a lost one, the state this test is about.
    Step({});
    const std::vector<STrack> out = Step({Moved(0, 1, 1, c.conf)});
    EXPECT_EQ(IdsOf(out), c.refound ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(IdsWithState(probe.Lost(), ZQCF::Lost),
              c.refound ? std::vector<int>{} : std::vector<int>{1});
}

// 0.39999998f is the float just below 0.4f, so the first two cases show that the limit itself
// counts as high. A low-score detection leaves the track waiting in the lost list.
INSTANTIATE_TEST_SUITE_P(Scores, RefindScore,
                         ::testing::Values(RefindScoreCase{"SplitThreshold", 0.4f, true},
                                           RefindScoreCase{"JustBelow", 0.39999998f, false},
                                           RefindScoreCase{"LowScore", 0.2f, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// With a negative buffer the update that re-finds a lost track also times it
// out of the lost list; the result still holds it as it was re-found.
TEST(TrackerNegativeBuffer, ReFoundTrackIsOutputAsReFoundWhileTheLostListDropsIt)
{
    // There is no fixture here, so the counters are reset by hand to make the first id 1.
    STrack::Reset();
    BYTETracker tracker(-30, 30);
    ASSERT_EQ(tracker.Init(), 0);
    BYTETrackerProbe probe(tracker);
    // -30 / 30 * 30 = -30. A track matched in the current frame has a gap of 0, which is already
    // above that limit, so a track can time out in the very update that finds it again.
    ASSERT_EQ(probe.MaxTimeLost(), -30);
    tracker.Update(Frame({Cell(0)}), nullptr, true, 1);
    EXPECT_TRUE(tracker.Update(Frame({}), nullptr, true, 1).empty());
    const std::vector<STrack> out = tracker.Update(Frame({Moved(0, 1, 1)}), nullptr, true, 1);
    ASSERT_EQ(IdsOf(out), std::vector<int>{1});
    EXPECT_EQ(out[0].state, ZQCF::Tracked);
    EXPECT_EQ(out[0].GetFrameId(), 3);
    EXPECT_EQ(IdsWithState(probe.Tracked(), ZQCF::Tracked), std::vector<int>{1});
    EXPECT_TRUE(probe.Lost().empty());
    // The id stays listed although the track is being tracked again, because ids are forgotten
    // when no live track carries them.
    EXPECT_EQ(probe.Removed(), std::vector<int>{1});
    tracker.Deinit();
}

TEST_F(TrackerTest, TimedOutTrackLeavesTheLostListOneUpdateLater)
{
    Step({Cell(0)});
    // At frame 16 the gap is 16 - 1 = 15, which is not above the limit of 15, so the track is
    // still plainly lost.
    EmptyStepsUntil(16);
    EXPECT_EQ(IdsWithState(probe.Lost(), ZQCF::Lost), std::vector<int>{1});
    EXPECT_TRUE(probe.Removed().empty());
    Step({});  // frame 17 = 1 + 16
    // Marked Removed but not yet taken out of the list, which leaves frame 18 a last chance to
    // find it again.
    EXPECT_EQ(IdsWithState(probe.Lost(), ZQCF::Removed), std::vector<int>{1});
    EXPECT_EQ(probe.Removed(), std::vector<int>{1});
    Step({});
    EXPECT_TRUE(probe.Lost().empty());
    // Removed twice, then gone: its id is forgotten.
    EXPECT_EQ(probe.RemovedCount(), 2u);
    EXPECT_TRUE(probe.Removed().empty());
}

// A timed-out track re-found in the update after keeps its id in the removed
// list while it lives, so once lost again it leaves the lost list at once
// instead of waiting to time out; the id is forgotten when it is gone.
TEST_F(TrackerTest, ReFoundTimedOutTrackLeavesAtOnceWhenLostAgain)
{
    Step({Cell(0)});
    EmptyStepsUntil(17);
    EXPECT_EQ(IdsWithState(probe.Lost(), ZQCF::Removed), std::vector<int>{1});
    EXPECT_EQ(IdsOf(Step({Cell(0)})), std::vector<int>{1});  // frame 18
    EXPECT_EQ(probe.Removed(), std::vector<int>{1});
    EXPECT_EQ(IdsOf(Step({Cell(0)})), std::vector<int>{1});
    EXPECT_EQ(probe.Removed(), std::vector<int>{1});
    // Frame 20. The track's gap is 20 - 19 = 1, far below the limit, yet it goes at once because
    // its id has been in the removed list since frame 17.
    Step({});
    EXPECT_TRUE(probe.Lost().empty());
    EXPECT_TRUE(probe.Tracked().empty());
    EXPECT_TRUE(probe.Removed().empty());
    EXPECT_EQ(probe.RemovedCount(), 1u);  // subtracted, not removed a second time
}

// Under churn the removed list holds no more ids than the tracker has live
// tracks, however many were removed.
TEST_F(TrackerTest, RemovedListStaysWithinTheLiveTracksUnderChurn)
{
    for (int f = 1; f <= 600; ++f) {
        // Four objects at a time, each seen for 20 frames in its own cell.
        std::vector<DetRow> rows;
        // Object k changes cell when f + 5 * k reaches a multiple of 20, so the objects change in
        // turn, 5 frames apart. Its cell number always leaves the remainder k when divided by 4,
        // so two objects never share a cell. A cell comes back after 6 * 20 = 120 frames, long
        // after its old track timed out.
        for (int k = 0; k < 4; ++k) rows.push_back(Cell(((f + 5 * k) / 20 * 4 + k) % 24));
        Step(rows);
        EXPECT_LE(probe.Removed().size(), probe.Tracked().size() + probe.Lost().size())
            << "frame " << f;
    }
    // Shows that the bound was put to the test: the four objects pass through about 120 tracks,
    // and without removals the list would be short in any case.
    EXPECT_GT(probe.RemovedCount(), 100u);
}

TEST_F(TrackerTest, EmptyFrameLosesConfirmedAndRemovesUnconfirmedTracks)
{
    Step({Cell(0)});
    // Cell 4 appears after frame 1, so its track is unconfirmed when the empty frame comes. It is
    // removed straight away, while the confirmed track 1 becomes lost.
    Step({Cell(0), Cell(4)});
    EXPECT_TRUE(Step({}).empty());
    EXPECT_TRUE(probe.Tracked().empty());
    EXPECT_EQ(IdsWithState(probe.Lost(), ZQCF::Lost), std::vector<int>{1});
    EXPECT_EQ(probe.RemovedCount(), 1u);
    EXPECT_TRUE(probe.Removed().empty());
}

TEST_F(TrackerTest, ResultKeepsTrackedOrderThenReFoundTracks)
{
    Step(Cells(3));
    EXPECT_EQ(IdsOf(Step({Cell(0), Cell(2)})), (std::vector<int>{1, 3}));
    // The detections come in reverse, yet tracks 1 and 3 keep their places in the tracked list,
    // and track 2, lost for one frame, is put behind them.
    EXPECT_EQ(IdsOf(Step({Moved(2, 1, 0), Moved(1, 1, 0), Moved(0, 1, 0)})),
              (std::vector<int>{1, 3, 2}));
}

// The update without copies gives the same tracks, in place in the tracker.
TEST_F(TrackerTest, InPlaceResultPointsAtTheConfirmedTracksInOrder)
{
    const std::vector<std::vector<DetRow>> frames = {
        Cells(3), {Cell(0), Cell(2)}, {Moved(2, 1, 0), Moved(1, 1, 0), Moved(0, 1, 0)}};
    const std::vector<std::vector<int>> expectedIds = {{1, 2, 3}, {1, 3}, {1, 3, 2}};
    // Starts with a null entry to show that Update clears the caller's vector. A leftover null
    // would fail the range check below, which runs before the pointer is used.
    std::vector<const STrack*> out = {nullptr};
    for (std::size_t f = 0; f < frames.size(); ++f) {
        tracker.Update(Frame(frames[f]), &record, true, 1, out);
        std::vector<int> ids;
        for (const STrack* track : out) {
            // The results point into this vector, so they are read right after the update that
            // filled them; any later change to the list may move its elements.
            const std::vector<STrack>& held = probe.Tracked();
            ASSERT_TRUE(track >= held.data() && track < held.data() + held.size()) << f;
            EXPECT_TRUE(track->is_activated);
            ids.push_back(track->trackId);
        }
        EXPECT_EQ(ids, expectedIds[f]) << "frame " << f + 1;
    }
}

TEST_F(TrackerTest, RecordHoldsEachMatchInDetectionOrder)
{
    Step(Cells(2));
    // The rows are in reverse order, so entry 0 belongs to the track in cell 1. The results still
    // come in track order, which separates the two orders.
    const std::vector<STrack> second = Step({Moved(1, 3, 2), Moved(0, -3, 5)});
    ASSERT_EQ(IdsOf(second), (std::vector<int>{1, 2}));
    EXPECT_EQ(record.firstMatchCount, 2);
    EXPECT_EQ(record.firstAssociation[0].box[0], Cell(1).left)
        << "the track's box before the update";
    EXPECT_EQ(record.firstAssociation[1].box[0], Cell(0).left);

    Step({Moved(0, -5, 9, 0.7f), Moved(1, 6, 4, 0.6f)});
    ExpectEntryOf(record.firstAssociation[0], second[0]);
    ExpectEntryOf(record.firstAssociation[1], second[1]);
    // Without a fractional corner, cutting toward zero and plain rounding would give the same
    // record and the checks above could not tell them apart.
    EXPECT_NE(second[0].boxTlbr[0], std::trunc(second[0].boxTlbr[0])) << "a fractional box";
}

TEST_F(TrackerTest, FinalAssociationRecordsTheUpdatedTrack)
{
    Step({Cell(0)});
    Step({Cell(0), Cell(4)});
    // The track in cell 4 is unconfirmed after frame 2, so it is left to the final association,
    // where the 0.6 detection confirms it.
    const std::vector<STrack> out = Step({Cell(0), Moved(4, 5, 5, 0.6f)});
    ASSERT_EQ(IdsOf(out), (std::vector<int>{1, 2}));
    EXPECT_EQ(record.finalMatchCount, 1);
    // Compared with the result of the same step: this section takes the box and score after the
    // update, unlike the other two.
    ExpectEntryOf(record.finalAssociation[0], out[1]);
}

class Keypoints : public TrackerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Keypoints, AreCarriedOnlyByTheHumanTracker)
{
    const bool isHuman = GetParam();
    const DetRow row = Cell(2);
    // Step passes the same label in both runs, so the flag alone decides whether the keypoints are
    // carried.
    const std::vector<STrack> out = Step({row}, isHuman);
    ASSERT_EQ(out.size(), 1u);
    const ZQCF::ObjectInfo& info = out[0].objectInfo;
    // The two structs are different types, so they are compared field by field against a row built
    // again from the same input. For a tracker that is not human the keypoints must be zero, not
    // left over.
    const MotObjectInfo source = Frame({row})[0];
    EXPECT_EQ(info.label, source.label);
    EXPECT_EQ(info.id, source.id);
    EXPECT_EQ(std::memcmp(&info.mass, &source.mass, sizeof info.mass), 0);
    EXPECT_EQ(std::memcmp(&info.headCenter, &source.headCenter, sizeof info.headCenter), 0);
    EXPECT_EQ(info.extra, source.extra);
    uint8_t zeros[MOT_KEYPOINT_BYTES] = {};
    EXPECT_EQ(std::memcmp(info.kypts, isHuman ? source.kypts : zeros, sizeof info.kypts), 0);
}

INSTANTIATE_TEST_SUITE_P(Trackers, Keypoints, ::testing::Bool());

TEST_F(TrackerTest, MoreThanSixtyFirstMatchesFailTheUpdate)
{
    ASSERT_EQ(Step(Cells(61)).size(), 61u);
    // A fill that a normal update would not leave behind, so any write to the record shows up in
    // the comparison.
    std::memset(&record, 0x7F, sizeof record);
    const AssociationRecord before = record;
    LogCapture capture;
    // All 61 tracks from frame 1 match again, one more than the 60 that the first section takes.
    // The update gives up before it touches the record, but the frame is counted and the tracks
    // are kept.
    EXPECT_TRUE(Step(Cells(61)).empty());
    EXPECT_EQ(capture.Count("[Update       , 189] MOT_MAX_OBJECT_NUM < matches.size() = 61 "), 1);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    EXPECT_EQ(probe.FrameId(), 2);
    EXPECT_EQ(probe.Tracked().size(), 61u);
}

TEST_F(TrackerTest, LowScoreMatchesBeyondSixtyStayWithinTheirSection)
{
    ASSERT_EQ(Step(Cells(61)).size(), 61u);
    std::memset(&record, 0x7F, sizeof record);
    const AssociationRecord before = record;
    EXPECT_EQ(Step(Cells(61, 0.2f)).size(), 61u);
    // The count gives all 61 matches, while the fields behind the section keep their fill. A
    // reader must not take this count as the number of entries stored.
    EXPECT_EQ(record.secondMatchCount, 61);
    EXPECT_EQ(record.reserved2, before.reserved2);
    EXPECT_EQ(std::memcmp(&record.finalAssociation, &before.finalAssociation,
                          sizeof record.finalAssociation),
              0);
}

// The frame driver reuses one record per class and resets it before every
// update: after any update, the reset must give back the initial record.
TEST_F(TrackerTest, ResetGivesBackTheInitialRecordAfterEveryUpdate)
{
    AssociationRecord initial;
    // Both records go through the same initialisation, so the byte comparison also covers reserved
    // fields and padding.
    ZQCF::InitAssociationRecord(initial);
    ZQCF::InitAssociationRecord(record);
    const std::vector<std::vector<DetRow>> frames = {
        {Cell(0)},
        {Cell(0), Cell(4)},
        {Cell(0), Moved(4, 5, 5, 0.6f)},  // a final-association match
        Cells(61),
        Cells(61, 0.2f),  // 61 second-association matches
        Cells(61),
        Cells(61),  // more than 60 first matches: the update fails
        {},
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        Step(frames[f]);
        ZQCF::ResetAssociationRecord(record);
        ASSERT_EQ(std::memcmp(&record, &initial, sizeof record), 0) << "after frame " << f + 1;
    }
    // The initial record is not all zeros: reserved fields start at -1 and boxes at 0, so clearing
    // the bytes would not be a valid reset.
    EXPECT_EQ(initial.firstAssociation[59].reserved, -1);
    EXPECT_EQ(initial.finalAssociation[0].box[3], 0);
}

TEST_F(TrackerTest, UpdateWithoutARecordStillTracks)
{
    tracker.Update(Frame({Cell(0)}), nullptr, true, 1);
    EXPECT_EQ(IdsOf(tracker.Update(Frame({Moved(0, 2, 2)}), nullptr, true, 1)),
              std::vector<int>{1});
}

// Sets the debug-log switch before anything reads the switches.
template <bool kDebugLog>
class TrackerLogTest : public TrackerTest {
protected:
    void SetUp() override
    {
        VEDUZ_USE_DEBUG_SWITCHES(kDebugLog);
        // This override replaces the base set-up, so it has to be called: without it the counters
        // would not restart and the tracker would have no solver.
        TrackerTest::SetUp();
    }
};

using DebugLogOn = TrackerLogTest<true>;
using DebugLogOff = TrackerLogTest<false>;

TEST_F(DebugLogOn, LinesDescribeTheUpdate)
{
    Step({Cell(0)});
    LogCapture capture;
    Step({Moved(0, 2, 0)});
    // The track lines still show the box from frame 1, starting at 10, although the detection is
    // at 12, because they are printed before the match is applied.
    const char* const expected[] = {
        "[Update       ,  84] objects.size() of MOT input: 1",
        "[Update       ,  89] det: 12, 10, 112, 210",
        "[Update       , 103] detection score: 0.900000",
        "[Update       , 110] highScore_objectInfo_input: 0.900000, 12.000000, 10.000000, "
        "100.000000, 200.000000, id: 100",
        "[Update       , 121] tracked_stracks_num_input: 0",
        "[Update       , 135] tracked_stracks_num: 1",
        "[Update       , 137] trackedStracks[i]: [frameId: 2], [trackId: 1], [state: 1], "
        "[is_activated: 1], [conf: 0.900000], [index: 10.000000, 10.000000, 110.000000, "
        "210.000000]",
        "[Update       , 150] =========First association using high score dets=========",
        "[Update       , 206] trackInfo_of_matches: [frameId: 2], [trackId: 1],  [conf: "
        "0.900000], [index: 10.000000, 10.000000, 110.000000, 210.000000]",
        "[Update       , 222] matches_num_after_firstAssosication: 1",
        "[Update       , 246] =========Second association using low score dets=========",
        "[Update       , 351] =========Final association using low score dets=========",
        "[Update       , 418] =========Init new stracks after all assosications=========",
        "[Update       , 441] ====================Update state start===================",
        "[Update       , 590] =====================Update state end====================",
        "[Update       , 591] output_stracks_num: 1",
        "[Update       , 600] 11 head 15, 14, 0.750000, mass: 13, 12, 0.250000"};
    const std::vector<std::string> texts = capture.Texts(kTag);
    for (const char* line : expected) {
        // Looks for each line anywhere in the capture, so neither the order nor extra lines matter
        // here.
        EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
    }
    // The distance is 1 minus overlap over union, with sides counted as inclusive pixels, so a 100
    // x 200 box counts as 101 x 201. A shift of 2 leaves 99 * 201 = 19899 of overlap and 2 * 20301
    // - 19899 = 20703 of union, about 0.0388 in all. The tiny term keeps the divisor from being
    // zero.
    const float distance =
        1.0f - static_cast<float>(99.0 * 201.0 / (2 * 101.0 * 201.0 - 99.0 * 201.0 + 1e-6));
    char dist[64];
    std::snprintf(dist, sizeof dist, "[Update       , 165] dists[0][0]: %f",
                  static_cast<double>(distance));
    EXPECT_NE(std::find(texts.begin(), texts.end(), dist), texts.end()) << dist;
}

// The lines of the detections, the tracker's own and each new detection
// track's, interleaved as hosts' log parsers read them.
TEST_F(DebugLogOn, DetectionLinesComeInTheirOrderWithEachTracksOwn)
{
    LogCapture capture;
    Step({Moved(0, 2, 0), Cell(8, 0.2f)});
    std::vector<std::string> lines;
    for (const veduz_test::CapturedLog& line : capture.Lines()) {
        if (line.text.find(", 121] ") != std::string::npos) break;
        lines.push_back(line.tag + " " + line.text);
    }
    // For each detection the track is built between its score line and its high or low line, which
    // puts the two constructor lines in the middle. The det lines give corners, the last line of
    // each group gives left, top, width and height.
    const std::vector<std::string> expected = {
        "VRL.VeDuz.BYTETracker [Update       ,  84] objects.size() of MOT input: 2",
        "VRL.VeDuz.BYTETracker [Update       ,  89] det: 12, 10, 112, 210",
        "VRL.VeDuz.BYTETracker [Update       , 103] detection score: 0.900000",
        "VRL.VeDuz.STrack [STrack       ,  34] outDet: 4",
        "VRL.VeDuz.STrack [STrack       ,  35] outDet: 12, 10, 112, 210",
        "VRL.VeDuz.BYTETracker [Update       , 110] highScore_objectInfo_input: 0.900000, "
        "12.000000, 10.000000, 100.000000, 200.000000, id: 100",
        "VRL.VeDuz.BYTETracker [Update       ,  89] det: 970, 10, 1070, 210",
        "VRL.VeDuz.BYTETracker [Update       , 103] detection score: 0.200000",
        "VRL.VeDuz.STrack [STrack       ,  34] outDet: 4",
        "VRL.VeDuz.STrack [STrack       ,  35] outDet: 970, 10, 1070, 210",
        "VRL.VeDuz.BYTETracker [Update       , 114] lowScore_objectInfo_input: 0.200000, "
        "970.000000, 10.000000, 100.000000, 200.000000, id: 101"};
    EXPECT_EQ(lines, expected);
}

TEST_F(DebugLogOff, NothingIsLogged)
{
    Step({Cell(0)});
    LogCapture capture;
    // The two steps pass through a match, a new track, an unused low-score detection, a second
    // match and a lost track, so the silence covers more than one branch of the update.
    Step({Moved(0, 2, 0), Cell(5), Cell(8, 0.2f)});
    Step({Cell(5)});
    EXPECT_TRUE(capture.Texts(kTag).empty());
}

}  // namespace
