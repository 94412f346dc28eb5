/*
 * Checks the life of a track: it is built from a detection's box, activated with a shared Kalman
 * model, predicted, corrected by later detections, marked lost and reactivated. Activate has to
 * come first, since it fills the mean and covariance that PredictAll and Update work on.
 * Identifiers come from static counters that outlast the tracks, so the fixture resets them around
 * its tests; otherwise the expected numbers would depend on which tests ran before. The box
 * helpers and the constructor's log lines draw no identifiers and are tested without the fixture.
 */
#include "track/STrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FloatBits.h"
#include "LogCapture.h"

namespace {

using ZQCF::KalmanFilter;
using ZQCF::ObjectInfo;
using ZQCF::STrack;
using Box = std::array<float, 4>;
using Corners = std::array<int, 4>;

ObjectInfo Info(int label, unsigned char fill)
{
    ObjectInfo info;
    // Fills the padding too, so a memcmp over a whole ObjectInfo starts from known bytes. The
    // label has to be set afterwards, as the fill would overwrite it.
    std::memset(&info, fill, sizeof info);
    info.label = label;
    return info;
}

// The integer corners are the float edges cut toward zero, with width and height added for right
// and bottom: {10, 20, 30, 60} gives {10, 20, 40, 80}.
STrack Detection(const Box& tlwh, int label = 1, float conf = 0.9f)
{
    const Corners corners = {static_cast<int>(tlwh[0]), static_cast<int>(tlwh[1]),
                             static_cast<int>(tlwh[0] + tlwh[2]),
                             static_cast<int>(tlwh[1] + tlwh[3])};
    return STrack(tlwh, Info(label, 0x5A), label, corners, conf);
}

class STrackTest : public ::testing::Test {
protected:
    void SetUp() override { STrack::Reset(); }
    void TearDown() override { STrack::Reset(); }
    // An activated track keeps a pointer to this filter, so the filter must outlive it. Tracks
    // local to a test body are destroyed before the fixture is.
    KalmanFilter filter;
};

TEST_F(STrackTest, NewTrackTakesItsBoxFromTheDetection)
{
    STrack track = Detection({10, 20, 30, 60});
    EXPECT_EQ(track.state, ZQCF::New);
    EXPECT_FALSE(track.is_activated);
    EXPECT_EQ(track.trackId, 0);
    // Both matrices stay unset until Activate. An id of 0 means none was drawn, because the
    // counters hand out 1 first.
    EXPECT_TRUE(track.mean.null());
    EXPECT_TRUE(track.covariance.null());
    EXPECT_EQ(track.boxTlwh, (Box{10, 20, 30, 60}));
    EXPECT_EQ(track.boxTlbr, (Box{10, 20, 40, 80}));
    // Centre x is 10 + 30 / 2 = 25, centre y is 20 + 60 / 2 = 50, then the aspect 30 / 60 = 0.5
    // and the height.
    EXPECT_EQ(track.CurrentMeasurement(), (Box{25, 50, 0.5f, 60}));
    EXPECT_EQ(track.outDet, (Corners{10, 20, 40, 80}));

    track.Activate(filter, 1);
    EXPECT_EQ(track.boxTlwh, (Box{10, 20, 30, 60}));
    EXPECT_EQ(track.boxTlbr, (Box{10, 20, 40, 80}));
    // One row of eight: the four measured values, then their velocities, so that column 7 belongs
    // to the height in column 3.
    EXPECT_EQ(track.mean.GetCol(), 8);
    EXPECT_EQ(track.mean.get(0, 0), 25.0f);
    EXPECT_EQ(track.mean.get(0, 2), 0.5f);
}

TEST(STrackLog, ConstructorLogsTheDetectionBox)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    veduz_test::LogCapture capture;
    // The box alone would give the corners 1, 2, 4, 6, so the second log line shows that the
    // corners are stored as passed. The 4 in the first line is their number.
    const STrack track = STrack({1, 2, 3, 4}, Info(1, 0), 1, {-1, 2, 300, 4}, 0.5f);
    EXPECT_EQ(capture.Texts("VRL.VeDuz.STrack"),
              (std::vector<std::string>{"[STrack       ,  34] outDet: 4",
                                        "[STrack       ,  35] outDet: -1, 2, 300, 4"}));
}

struct IdCase {
    std::vector<int> labels;  // activated in this order
    std::vector<int> ids;
};

void PrintTo(const IdCase& c, std::ostream* os)
{
    for (int label : c.labels) {
        *os << label << " ";
    }
}

class STrackIds : public STrackTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(STrackIds, EachClassCountsFromOne)
{
    const IdCase& c = GetParam();
    for (std::size_t k = 0; k < c.labels.size(); ++k) {
        // A fresh track on each turn: the count lives in the static counters, not in the track or
        // the filter.
        STrack track = Detection({0, 0, 10, 20}, c.labels[k]);
        track.Activate(filter, 3);
        EXPECT_EQ(track.trackId, c.ids[k]) << k;
    }
}

// Labels 1 and 2 have a counter each and the other labels tried here share the third: 5, 3, 0, -7
// draw 1, 2, 3, 4 from it, while 1, 2, 1, 3 draw 1, 1, 2, 1.
INSTANTIATE_TEST_SUITE_P(Labels, STrackIds,
                         ::testing::Values(IdCase{{1, 2, 1, 3}, {1, 1, 2, 1}},
                                           IdCase{{5, 3, 0, -7}, {1, 2, 3, 4}},
                                           IdCase{{2, 2, 2}, {1, 2, 3}}));

TEST_F(STrackTest, ResetLogsTheCountersAndRestartsEveryClass)
{
    for (int label : {1, 1, 2, 3, 3, 3}) {
        // The temporary track dies at the end of the statement, but the number it drew stays used:
        // two for label 1, one for label 2 and three for label 3.
        Detection({0, 0, 10, 20}, label).Activate(filter, 2);
    }
    EXPECT_EQ(STrack::_human_count.load(), 2);
    veduz_test::LogCapture capture;
    STrack::Reset();
    EXPECT_EQ(capture.Texts("VRL.VeDuz.STrack"),
              std::vector<std::string>{
                  "[Reset        , 219] enter, _human_count:2 _cat_count:1 _dog_count:3"});
    STrack cat = Detection({0, 0, 10, 20}, 2);
    cat.Activate(filter, 2);
    EXPECT_EQ(cat.trackId, 1);
}

TEST_F(STrackTest, ActivationConfirmsOnlyOnTheFirstFrame)
{
    STrack first = Detection({0, 0, 10, 20});
    first.Activate(filter, 1);
    EXPECT_TRUE(first.is_activated);
    EXPECT_EQ(first.state, ZQCF::Tracked);

    STrack later = Detection({0, 0, 10, 20});
    // Activated after frame 1, a track is Tracked but not yet confirmed; its first Update sets
    // is_activated.
    later.Activate(filter, 2);
    EXPECT_FALSE(later.is_activated);
    EXPECT_EQ(later.state, ZQCF::Tracked);
    EXPECT_EQ(later.frameId, 2);
    EXPECT_EQ(later.firstFrame, 2);
    EXPECT_EQ(later.updateCount, 0);

    STrack detection = Detection({2, 1, 10, 20}, 1, 0.7f);
    // A fill other than the 0x5A that the track was built with, so the memcmp below shows that
    // Update takes over the detection's whole ObjectInfo.
    detection.objectInfo = Info(1, 0x11);
    later.Update(detection, 3, {2, 1, 12, 21});
    EXPECT_TRUE(later.is_activated);
    EXPECT_EQ(later.updateCount, 1);
    EXPECT_EQ(later.frameId, 3);
    EXPECT_EQ(later.firstFrame, 2);
    EXPECT_EQ(later.conf, 0.7f);
    EXPECT_EQ(later.outDet, (Corners{2, 1, 12, 21}));
    EXPECT_EQ(std::memcmp(&later.objectInfo, &detection.objectInfo, sizeof(ObjectInfo)), 0);
    later.Update(detection, 4, {2, 1, 12, 21});
    EXPECT_EQ(later.updateCount, 2);
    EXPECT_EQ(later.trackId, 2);
}

TEST_F(STrackTest, UpdateRefreshesTheBoxFromTheCorrectedMean)
{
    STrack track = Detection({100, 100, 40, 80});
    track.Activate(filter, 1);
    std::vector<STrack*> pool = {&track};
    STrack::PredictAll(pool, filter);
    // Has to be computed before track.Update, which overwrites the predicted mean and covariance
    // used here. The lambda is called on the spot to build the 1 x 4 measurement row.
    const auto expected = filter.Update(track.mean, track.covariance.Matrix(), [] {
        ZQCF::CMatrix z(1, 4, 0.0f);
        const Box m = STrack::MeasurementFromBox({110, 100, 40, 80});
        for (int k = 0; k < 4; ++k) {
            z.at(0, k) = m[k];
        }
        return z;
    }());
    track.Update(Detection({110, 100, 40, 80}), 2, {110, 100, 150, 180});
    for (int k = 0; k < 8; ++k) {
        // Compares bit patterns, since the same steps on the same input must give the same result,
        // not merely a close one.
        EXPECT_EQ(FloatBits(track.mean.get(0, k)), FloatBits(expected.first.get(0, k)));
    }
    // The mean holds centre, aspect and height, so the width is height times aspect and the left
    // edge is the centre minus half the width. The expressions repeat the order of operations
    // because the comparison is exact.
    const float h = track.mean.get(0, 3);
    const float w = h * track.mean.get(0, 2);
    EXPECT_EQ(track.boxTlwh,
              (Box{track.mean.get(0, 0) + w * -0.5f, track.mean.get(0, 1) + h * -0.5f, w, h}));
    EXPECT_EQ(track.boxTlbr[2], track.boxTlwh[0] + track.boxTlwh[2]);
    // The corrected left edge lies strictly between the old 100 and the detected 110: the filter
    // blends both instead of jumping to the detection.
    EXPECT_GT(track.boxTlwh[0], 100.0f);
    EXPECT_LT(track.boxTlwh[0], 110.0f);
}

// A reset restarts the counters only while at most one instance shares
// them; it logs the counters either way.
TEST_F(STrackTest, ResetRestartsTheCountersOnlyWithoutAnotherInstance)
{
    // Two identifiers are drawn before the reset under test, so the next one is 1 if the counters
    // restarted and 3 if they went on.
    struct ShareCase {
        int shares;
        int nextHumanId;
    };
    for (const ShareCase& c :
         {ShareCase{0, 1}, ShareCase{1, 1}, ShareCase{2, 3}, ShareCase{3, 3}}) {
        SCOPED_TRACE(c.shares);
        // The shares of the previous turn were destroyed at its end, so this reset does restart
        // the counters and each case begins at 1.
        STrack::Reset();
        std::vector<std::unique_ptr<STrack::CounterShare>> shares;
        for (int k = 0; k < c.shares; ++k)
            shares.push_back(std::make_unique<STrack::CounterShare>());
        Detection({0, 0, 10, 20}).Activate(filter, 2);
        Detection({0, 0, 10, 20}).Activate(filter, 2);
        veduz_test::LogCapture capture;
        STrack::Reset();
        EXPECT_EQ(
            capture.Count("[Reset        , 219] enter, _human_count:2 _cat_count:0 _dog_count:0"),
            1);
        STrack track = Detection({0, 0, 10, 20});
        track.Activate(filter, 2);
        EXPECT_EQ(track.trackId, c.nextHumanId);
    }
}

// Threads drawing identifiers of one class at once never get the same one,
// and together they use every number up to the total.
TEST_F(STrackTest, IdentifiersDrawnOnParallelThreadsAreUnique)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes to its own element of a vector sized beforehand, so the counter is
        // the one thing they contend for. The index is captured by value because the loop goes on
        // changing it.
        threads.emplace_back([&drawn, t] {
            STrack track = Detection({0, 0, 10, 20}, 3);
            for (int k = 0; k < kPerThread; ++k) drawn[t].push_back(track.NextId());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<int> ids;
    for (const std::vector<int>& list : drawn) ids.insert(list.begin(), list.end());
    // A set drops duplicates, so 4 * 5000 = 20000 elements mean that no number came twice. With 1
    // as the smallest and 20000 as the largest, there is no gap either. The assertion stops the
    // test before an empty set could be dereferenced.
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), kThreads * kPerThread);
}

TEST_F(STrackTest, ReactivateKeepsOrRenewsTheIdentifier)
{
    for (bool newId : {false, true}) {
        STrack::Reset();
        STrack track = Detection({0, 0, 10, 20});
        track.Activate(filter, 2);
        Detection({50, 50, 10, 20}).Activate(filter, 2);  // takes id 2
        // Raises updateCount and confirms the track, so the zero count after Reactivate is a real
        // reset.
        track.Update(Detection({0, 0, 10, 20}), 3, {0, 0, 10, 20});
        track.SetLost();
        EXPECT_EQ(track.state, ZQCF::Lost);
        track.Reactivate(Detection({1, 0, 10, 20}, 1, 0.6f), 9, {1, 0, 11, 20}, newId);
        // With id 2 taken by the other track, a renewed identifier must be 3, which tells it apart
        // from a kept 1.
        EXPECT_EQ(track.trackId, newId ? 3 : 1);
        EXPECT_EQ(track.firstFrame, 2);
        EXPECT_EQ(track.frameId, 9);
        EXPECT_EQ(track.updateCount, 0);
        EXPECT_EQ(track.state, ZQCF::Tracked);
        EXPECT_TRUE(track.is_activated);
        EXPECT_EQ(track.conf, 0.6f);
        EXPECT_EQ(track.outDet, (Corners{1, 0, 11, 20}));
    }
}

TEST_F(STrackTest, PredictAllZeroesHeightVelocityOfTracksNotTracked)
{
    STrack tracked = Detection({0, 0, 20, 40});
    tracked.Activate(filter, 1);
    STrack lost = tracked;
    lost.SetLost();
    STrack removed = tracked;
    removed.SetRemoved();
    for (STrack* t : {&tracked, &lost, &removed}) {
        // A height velocity of 3 makes the prediction visible: the Tracked track grows from 40 to
        // 43, while the other two have the velocity zeroed first and stay at 40.
        t->mean.at(0, 7) = 3.0f;
    }
    const Box boxBefore = tracked.boxTlbr;
    // The null entry must be skipped without stopping the tracks behind it.
    std::vector<STrack*> pool = {&tracked, nullptr, &lost, &removed};
    STrack::PredictAll(pool, filter);
    EXPECT_EQ(tracked.mean.get(0, 3), 43.0f);
    EXPECT_EQ(tracked.mean.get(0, 7), 3.0f);
    EXPECT_EQ(lost.mean.get(0, 3), 40.0f);
    EXPECT_EQ(lost.mean.get(0, 7), 0.0f);
    EXPECT_EQ(removed.mean.get(0, 3), 40.0f);
    // Prediction moves the mean alone; the box keeps its last value until the next Update or
    // Reactivate.
    EXPECT_EQ(tracked.boxTlbr, boxBefore);
}

TEST_F(STrackTest, CopiesAreDeep)
{
    STrack original = Detection({0, 0, 20, 40});
    original.Activate(filter, 1);
    STrack copy = original;
    copy.Update(Detection({30, 30, 20, 40}), 2, {30, 30, 50, 70});
    EXPECT_EQ(original.mean.get(0, 0), 10.0f);
    EXPECT_EQ(original.boxTlwh, (Box{0, 0, 20, 40}));
    // The model is shared, not copied.
    EXPECT_EQ(copy.kalmanFilter, &filter);
    EXPECT_EQ(original.kalmanFilter, &filter);
    EXPECT_NE(copy.mean.data, original.mean.data);
    EXPECT_NE(copy.mean.get(0, 0), 10.0f);
    // Copies moved around by a vector still point into their own storage.
    std::vector<STrack> list = {original, copy};
    list.push_back(list[0]);
    // Growing the storage moves the elements to new addresses, where a pointer copied as it stood
    // would still refer to the old place.
    list.reserve(64);
    for (const STrack& t : list) {
        const char* object = reinterpret_cast<const char*>(&t.mean);
        const char* elements = reinterpret_cast<const char*>(t.mean.data);
        EXPECT_TRUE(elements >= object && elements < object + sizeof(ZQCF::CMatrix));
    }
    EXPECT_EQ(list[2].mean.get(0, 0), 10.0f);
}

TEST(STrackBoxes, BoxFromCornersGivesTlwhAndLeavesTheCorners)
{
    Box corners = {10, 20, 40, 80};
    const Box tlwh = STrack::BoxFromCorners(corners);
    EXPECT_EQ(tlwh, (Box{10, 20, 30, 60}));
    EXPECT_EQ(corners, (Box{10, 20, 40, 80}));
}

struct MeasurementCase {
    Box tlwh;
    Box measurement;
};

void PrintTo(const MeasurementCase& c, std::ostream* os)
{
    *os << c.tlwh[2] << "x" << c.tlwh[3];
}

class STrackMeasurement : public ::testing::TestWithParam<MeasurementCase> {};

TEST_P(STrackMeasurement, CentreAspectAndHeight)
{
    const MeasurementCase& c = GetParam();
    const Box m = STrack::MeasurementFromBox(c.tlwh);
    for (int k = 0; k < 4; ++k) {
        // SameFloat must accept NaN against NaN, which an ordinary equality check rejects.
        EXPECT_TRUE(SameFloat(m[k], c.measurement[k])) << k << ": " << m[k];
    }
}

const float kInf = std::numeric_limits<float>::infinity();

// The aspect is a plain division without a check on the height: 10 / 0 gives infinity, 0 / 0 gives
// NaN and 10 / -20 gives -0.5. A negative height also moves the centre up, to 0 - 20 / 2 = -10.
INSTANTIATE_TEST_SUITE_P(Boxes, STrackMeasurement,
                         ::testing::Values(MeasurementCase{{10, 20, 30, 60}, {25, 50, 0.5f, 60}},
                                           MeasurementCase{{-5, 0, 3, 7},
                                                           {-3.5f, 3.5f, 3.0f / 7.0f, 7}},
                                           MeasurementCase{{0, 0, 10, 0}, {5, 0, kInf, 0}},
                                           MeasurementCase{{0, 0, 0, 0}, {0, 0, std::nanf(""), 0}},
                                           MeasurementCase{{0, 0, 10, -20}, {5, -10, -0.5f, -20}}));

// Degenerate boxes give non-finite states; the track carries them without
// failing.
TEST_F(STrackTest, DegenerateBoxesKeepTheLifeCycleGoing)
{
    for (const Box& box : {Box{0, 0, 10, 0}, Box{0, 0, 0, 0}, Box{5, 5, 10, -20}}) {
        STrack track = Detection(box);
        track.Activate(filter, 1);
        std::vector<STrack*> pool = {&track};
        STrack::PredictAll(pool, filter);
        track.Update(Detection(box), 2, {0, 0, 10, 0});
        track.SetLost();
        STrack::PredictAll(pool, filter);
        track.Reactivate(Detection(box), 3, {0, 0, 10, 0}, false);
        // The state and matrix sizes are checked but not the values, which may be NaN here.
        EXPECT_EQ(track.state, ZQCF::Tracked);
        EXPECT_EQ(track.mean.GetCol(), 8);
        EXPECT_EQ(track.covariance.Matrix().GetRow(), 8);
    }
}

}  // namespace
