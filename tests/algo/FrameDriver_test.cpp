// The frame driver seen from a camera host: what comes back in the host's
// object list for the frames it hands in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "HostHarness.h"
#include "LogCapture.h"

namespace {

using veduz_test::Det;
using veduz_test::HostFrame;
using veduz_test::LogCapture;
using veduz_test::PropertyScope;
using veduz_test::VeDuzLibrary;

// Hands lists of detections to the library through Init, Process and Deinit and checks the same
// list afterwards, since the driver writes its results over its input. In a frame with something
// tracked, objects of other labels come first, then humans, cats and dogs, and the tracked ones
// carry ids counted per class. A frame with nothing to track comes back as it was. The fixture
// keeps one instance and one frame for a whole test, so tracks carry over from call to call; the
// later tests run two instances side by side or compare log lines.
constexpr int32_t H = MOT_LABEL_HUMAN;
constexpr int32_t C = MOT_LABEL_CAT;
constexpr int32_t D = MOT_LABEL_DOG;

// A host with one instance; frames are numbered from 1.
class FrameDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MotInitParam init{};
        ASSERT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
    }
    void TearDown() override { lib.Deinit(&handle); }

    MotResultCode Process(const std::vector<Det>& dets)
    {
        // The list still holds the previous call's results, so it is filled again before each
        // call. Afterwards the tests read the outcome from frame.
        frame.SetFrame(++frameNumber);
        frame.SetObjects(dets);
        return lib.Process(handle, frame.param(), sizeof(MotProcessParam));
    }
    // Track ids of the returned objects of one label, in list order.
    std::vector<int32_t> Ids(int32_t label) const
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < frame.count(); ++i) {
            if (frame.Object(i).label == label) ids.push_back(frame.Object(i).id);
        }
        return ids;
    }

    // Members are destroyed in reverse order, so the library goes before the log capture and the
    // property scope it was used under.
    PropertyScope props;
    LogCapture capture;
    VeDuzLibrary lib;
    void* handle = nullptr;
    HostFrame frame;
    uint64_t frameNumber = 0;
};

// Boxes far apart from each other: object k in a grid.
Det Grid(int32_t label, int k, float conf = 0.9f, int32_t id = 0)
{
    // Eight boxes to a row, each 100 by 180, with gaps of 50 across and 20 down, so no two
    // overlap. For k = 10 the column is 2 and the row 1, giving the box 310,210 to 410,390.
    const int32_t x = 10 + (k % 8) * 150;
    const int32_t y = 10 + (k / 8) * 200;
    return Det{label, x, y, x + 100, y + 180, conf, id};
}

TEST_F(FrameDriverTest, FirstFrameReturnsEveryClassWithIdsFromOne)
{
    ASSERT_EQ(Process({Grid(C, 0), Grid(H, 1), Grid(D, 2), Grid(H, 3), Grid(C, 4)}), RC_OK);
    ASSERT_EQ(frame.count(), 5);
    // The input order was cat, human, dog, human, cat: the driver groups by class, and within a
    // class these new tracks keep their input order.
    const int32_t labels[] = {H, H, C, C, D};
    // The unary plus hands gtest the field's value instead of a reference into the packed record.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(+frame.Object(i).label, labels[i]) << i;
    EXPECT_EQ(Ids(H), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Ids(C), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Ids(D), (std::vector<int32_t>{1}));
    // The returned box and score are the matched detection's own.
    const MotObjectInfo firstHuman = frame.Object(0);
    const Det expected = Grid(H, 1);
    EXPECT_EQ(+firstHuman.left, expected.left);
    EXPECT_EQ(+firstHuman.bottom, expected.bottom);
    EXPECT_EQ(+firstHuman.conf, expected.conf);
}

TEST_F(FrameDriverTest, ObjectAfterTheFirstFrameIsReturnedFromItsSecondMatch)
{
    ASSERT_EQ(Process({Grid(H, 0)}), RC_OK);
    ASSERT_EQ(Process({Grid(H, 0), Grid(H, 5)}), RC_OK);
    // The box at place 5 is new in this frame and is held back; only tracks that start in the
    // instance's first frame are returned at once. The next frame matches it again and returns it
    // with id 2.
    EXPECT_EQ(Ids(H), (std::vector<int32_t>{1}));
    ASSERT_EQ(Process({Grid(H, 0), Grid(H, 5)}), RC_OK);
    EXPECT_EQ(Ids(H), (std::vector<int32_t>{1, 2}));
}

TEST_F(FrameDriverTest, LostObjectIsRefoundWithItsId)
{
    ASSERT_EQ(Process({Grid(D, 0), Grid(D, 1)}), RC_OK);
    for (int f = 0; f < 5; ++f) ASSERT_EQ(Process({Grid(D, 1)}), RC_OK);
    EXPECT_EQ(Ids(D), (std::vector<int32_t>{2}));
    ASSERT_EQ(Process({Grid(D, 0), Grid(D, 1)}), RC_OK);
    // The refound dog comes after the one that was tracked all along, although its detection is
    // first in the input.
    EXPECT_EQ(Ids(D), (std::vector<int32_t>{2, 1}));
}

TEST_F(FrameDriverTest, OtherObjectsComeFirstUnchangedAndKeepTheirIds)
{
    Det other0{0, 5, 5, 20, 20, 0.3f, 501};
    Det other3{4, 700, 5, 720, 20, 0.8f, 502};
    // The objects labelled 0 and 4 stand at both ends of the input, so the second one must move
    // ahead of the humans. The memcmp calls below cover the whole record, including fields a Det
    // does not set.
    ASSERT_EQ(Process({other0, Grid(H, 1, 0.9f, 900), Grid(H, 2, 0.9f, 901), other3}), RC_OK);
    ASSERT_EQ(frame.count(), 4);
    const MotObjectInfo a = frame.Object(0);
    const MotObjectInfo b = frame.Object(1);
    const MotObjectInfo expectedA = veduz_test::MakeObject(other0);
    const MotObjectInfo expectedB = veduz_test::MakeObject(other3);
    EXPECT_EQ(std::memcmp(&a, &expectedA, sizeof(a)), 0);
    EXPECT_EQ(std::memcmp(&b, &expectedB, sizeof(b)), 0);
    EXPECT_EQ(+frame.Object(2).id, 1) << "a human's input id is replaced";
    EXPECT_EQ(+frame.Object(3).id, 2);
}

// Whole records compared, over two frames with different attribute bytes:
// a byte the driver leaves unwritten would show the first frame's value.
TEST_F(FrameDriverTest, KeypointsAndHeadCentreAreReturnedForHumansOnly)
{
    for (int f = 0; f < 2; ++f) {
        frame.SetFrame(++frameNumber);
        frame.SetObjects({Grid(H, 0), Grid(C, 1), Grid(D, 2)});
        MotObjectInfo expected[3];
        for (int i = 0; i < 3; ++i) {
            // A Det has no fields for these attributes, so they are written straight into the
            // host's list, after SetObjects has filled it and before Process reads it.
            MotObjectInfo& o = frame.list()->objs[i];
            o.mass = MotPoint{100 + i + 10 * f, 200 + i, 0.5f};
            o.headCenter = MotPoint{300 + i + 10 * f, 400 + i, 0.25f};
            std::memset(o.kypts, 0x11 * (i + 1) + f, sizeof(o.kypts));
            o.extra = static_cast<uint8_t>(0xE0 + i + 8 * f);
            expected[i] = o;
            // One object per class, in the same place in both frames, keeps id 1 in each class.
            // The input is already in the output's order, so entry i can be compared with input i.
            // Mass and extra are expected back for each class; only the head centre and keypoints
            // are cleared for cats and dogs.
            expected[i].id = 1;
            if (i == 0) continue;
            expected[i].headCenter = MotPoint{0, 0, 0.0f};
            std::memset(expected[i].kypts, 0, sizeof(expected[i].kypts));
        }
        ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
        ASSERT_EQ(frame.count(), 3);
        for (int i = 0; i < 3; ++i) {
            const MotObjectInfo o = frame.Object(i);
            EXPECT_EQ(std::memcmp(&o, &expected[i], sizeof(o)), 0)
                << "frame " << f << " entry " << i;
        }
    }
}

TEST_F(FrameDriverTest, NoDetectionsLeavesTheListAndCountAlone)
{
    for (int32_t count : {0, -5}) {
        frame.SetFrame(++frameNumber);
        frame.SetObjects({});
        // The count is overridden after SetObjects, so that the call can see a negative one. It
        // must come back unchanged and be named in the log.
        frame.SetCount(count);
        capture.Clear();
        ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
        EXPECT_EQ(frame.count(), count);
        EXPECT_EQ(capture.Count("no human cout: " + std::to_string(count)), 1);
    }
}

TEST_F(FrameDriverTest, FrameOfOtherObjectsIsUntouchedAndDoesNotAgeTracks)
{
    ASSERT_EQ(Process({Grid(H, 0)}), RC_OK);
    frame.SetFrame(++frameNumber);
    frame.SetObjects({{0, 1, 1, 9, 9, 0.5f, 3}, {4, 20, 20, 30, 30, 0.6f, 4}});
    const auto before = frame.ListBytes();
    // Many frames without humans: the human tracker is not updated, so its
    // track does not time out.
    for (int f = 0; f < 30; ++f) {
        // The list is not filled again in this loop: it is expected to come back byte for byte, so
        // it serves as the next input as well.
        ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
        ASSERT_EQ(frame.ListBytes(), before);
    }
    ASSERT_EQ(Process({Grid(H, 0)}), RC_OK);
    EXPECT_EQ(Ids(H), (std::vector<int32_t>{1}));
}

TEST_F(FrameDriverTest, SixteenthAndLaterObjectsOfAClassAreDropped)
{
    std::vector<Det> dets;
    for (int k = 0; k < 20; ++k) dets.push_back(Grid(H, k));
    ASSERT_EQ(Process(dets), RC_OK);
    // Twenty humans against room for fifteen: each of the last five is dropped with its own
    // message, and the first fifteen in list order stay.
    EXPECT_EQ(capture.Count("human count >= 15"), 5);
    ASSERT_EQ(frame.count(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(+frame.Object(i).left, Grid(H, i).left) << i;
}

TEST_F(FrameDriverTest, OnlyTheFirstSixtyEntriesAreRead)
{
    std::vector<Det> dets;
    for (int k = 0; k < 60; ++k) dets.push_back(Det{7, k, 0, k + 1, 1, 0.5f, k});
    frame.SetFrame(1);
    frame.SetObjects(dets);
    frame.SetCount(70);
    // The last entry the list can hold becomes the only tracked one. Its box, 59,0 to 60,1, is
    // valid, so the 59 others followed by this human make 60. A driver that stopped one entry
    // early would lose it, and one that trusted the count of 70 would read past the list.
    frame.list()->objs[59].label = H;
    ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    EXPECT_EQ(frame.count(), 60);
    EXPECT_EQ(+frame.Object(58).id, 58);
    EXPECT_EQ(+frame.Object(59).label, H);
    EXPECT_TRUE(frame.GuardsIntact());
}

struct BoxCase {
    const char* name;
    int32_t left, top, right, bottom;
    bool valid;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case gets its own fixture object and with it a new instance, so a valid box is in a first
// frame and is returned at once.
class BoxValidity : public FrameDriverTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxValidity, OnlyValidBoxesAreTracked)
{
    const BoxCase& c = GetParam();
    ASSERT_EQ(Process({Det{H, c.left, c.top, c.right, c.bottom, 0.9f, 77}}), RC_OK);
    // The count is 1 either way and cannot tell the two outcomes apart; the id does, since 77 is
    // the host's own.
    ASSERT_EQ(frame.count(), 1);
    // A tracked entry carries its track id; an untracked one comes back as
    // it was, since nothing else in the frame was tracked.
    EXPECT_EQ(+frame.Object(0).id, c.valid ? 1 : 77);
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The case names become part of the gtest test names, so they must be unique and free of spaces
// and punctuation. The last two cases probe the arithmetic: from 0 to the int32 maximum the width
// still fits in 32 bits, while from the minimum to the maximum it is 4294967295 and does not.
INSTANTIATE_TEST_SUITE_P(Boxes, BoxValidity,
                         ::testing::Values(BoxCase{"LeftEqualsRight", 10, 10, 10, 50, false},
                                           BoxCase{"TopMinusOne", 10, -1, 50, 50, false},
                                           BoxCase{"BottomAboveTop", 10, 50, 50, 10, false},
                                           BoxCase{"NegativeLeft", -5, 10, 50, 50, false},
                                           BoxCase{"OriginAndPositiveSize", 0, 0, 5, 5, true},
                                           BoxCase{"Int32Extremes", 0, 0, kMax, kMax, true},
                                           BoxCase{"MinLeft", kMin, 0, kMax, kMax, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(FrameDriverTest, OtherObjectAfterAnInvalidEntryIsStillPassedThrough)
{
    const Det invalid{H, 10, 10, 10, 50, 0.9f};
    const Det other{5, 300, 300, 320, 320, 0.4f, 42};
    ASSERT_EQ(Process({invalid, Grid(C, 1), other}), RC_OK);
    // The cat is tracked, so the list is rebuilt: the object labelled 5 moves to the front, the
    // cat follows, and the box without width is gone.
    ASSERT_EQ(frame.count(), 2);
    EXPECT_EQ(+frame.Object(0).label, 5);
    EXPECT_EQ(+frame.Object(0).id, 42);
    EXPECT_EQ(+frame.Object(1).label, C);

    ASSERT_EQ(Process({invalid, other}), RC_OK);
    // Without the cat nothing is tracked and the list is not rebuilt. The invalid entry therefore
    // stays at index 0 and the other object at index 1.
    EXPECT_EQ(frame.count(), 2) << "a frame with nothing tracked keeps its count";
    EXPECT_EQ(+frame.Object(1).id, 42);
}

TEST_F(FrameDriverTest, ScoresOfAnyValueGiveADefinedResult)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One instance takes all six scores in turn, so each meets whatever tracks the earlier ones
    // left. The test leaves open which scores give a result; it asks for at most two objects, each
    // with a positive id.
    for (float score : {nan, inf, -inf, -1.0f, 0.0f, 1e30f}) {
        ASSERT_EQ(Process({Det{H, 10, 10, 100, 200, score}, Grid(D, 3, score)}), RC_OK);
        ASSERT_LE(frame.count(), 2);
        for (int i = 0; i < frame.count(); ++i) EXPECT_GT(frame.Object(i).id, 0);
    }
    EXPECT_TRUE(frame.GuardsIntact());
}

// Identifiers are counted per class across the whole process.
TEST(TwoInstances, ShareTheIdentifierCounters)
{
    PropertyScope props;
    VeDuzLibrary lib;
    void* a = nullptr;
    void* b = nullptr;
    MotInitParam initA{};
    MotInitParam initB{};
    ASSERT_EQ(lib.Init(&a, &initA, 64), RC_OK);
    ASSERT_EQ(lib.Init(&b, &initB, 64), RC_OK);
    HostFrame fa;
    HostFrame fb;
    fa.SetObjects({Grid(H, 0), Grid(H, 1)});
    fb.SetObjects({Grid(H, 0)});
    ASSERT_EQ(lib.Process(a, fa.param(), 56), RC_OK);
    ASSERT_EQ(lib.Process(b, fb.param(), 56), RC_OK);
    EXPECT_EQ(+fa.Object(0).id, 1);
    EXPECT_EQ(+fa.Object(1).id, 2);
    // Instance a has used up 1 and 2, so the first human in b continues with 3.
    EXPECT_EQ(+fb.Object(0).id, 3);

    // While another instance lives, a reset leaves the counters running.
    // A new track in b is confirmed at its second frame.
    auto newPersonInB = [&] {
        // An ASSERT that fails here returns from the lambda alone, and the test around it goes on.
        // The first call starts the track and the second returns it; the person at place 0 is
        // absent from both and is not in the result.
        for (int k = 0; k < 2; ++k) {
            fb.SetObjects({Grid(H, 5)});
            ASSERT_EQ(lib.Process(b, fb.param(), 56), RC_OK);
        }
        ASSERT_EQ(fb.count(), 1);
    };
    ASSERT_EQ(lib.Reset(a), RC_OK);
    newPersonInB();
    EXPECT_EQ(+fb.Object(0).id, 4);

    // Alone again, an instance's reset restarts them.
    lib.Deinit(&a);
    ASSERT_EQ(lib.Reset(b), RC_OK);
    newPersonInB();
    // The reset also made b forget its tracks. The box at place 5 had id 4 before and is now a new
    // object, numbered from 1 again.
    EXPECT_EQ(+fb.Object(0).id, 1);
    lib.Deinit(&b);
}

// Resetting an idle instance must not make another hand out an id it still
// shows: a person entering the busy instance's scene is reported at its
// second frame with a fresh id, not held back behind a live one.
TEST(TwoInstances, ResetOfAnIdleInstanceLeavesTheOthersIdsAlone)
{
    PropertyScope props;
    VeDuzLibrary lib;
    void* busy = nullptr;
    void* idle = nullptr;
    MotInitParam initBusy{};
    MotInitParam initIdle{};
    ASSERT_EQ(lib.Init(&busy, &initBusy, 64), RC_OK);
    ASSERT_EQ(lib.Init(&idle, &initIdle, 64), RC_OK);
    HostFrame frame;
    std::vector<Det> people = {Grid(H, 0), Grid(H, 1), Grid(H, 2)};
    for (uint64_t f = 1; f <= 9; ++f) {
        // The fourth person enters in the very frame that follows the reset of the idle instance.
        // Frame 6 still shows 1, 2 and 3, and frame 7, the newcomer's second, adds 4. Had the
        // counter started over, the newcomer would have drawn an id from the three still shown.
        if (f == 6) {
            ASSERT_EQ(lib.Reset(idle), RC_OK);
            people.push_back(Grid(H, 3));
        }
        frame.SetFrame(f);
        frame.SetObjects(people);
        ASSERT_EQ(lib.Process(busy, frame.param(), 56), RC_OK);
        std::vector<int32_t> ids;
        for (int i = 0; i < frame.count(); ++i) ids.push_back(frame.Object(i).id);
        const std::vector<int32_t> expected =
            f < 7 ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 2, 3, 4};
        EXPECT_EQ(ids, expected) << "frame " << f;
    }
    lib.Deinit(&busy);
    lib.Deinit(&idle);
}

}  // namespace

// The per-class lines come from one table of classes: each class must still
// write its own fixed texts and line numbers, which hosts' parsers match.
TEST(FrameDriverLog, EachClassWritesItsOwnLines)
{
    PropertyScope props;
    VeDuzLibrary lib;
    VEDUZ_HOST_DEBUG_SWITCHES(lib, true);
    void* handle = nullptr;
    MotInitParam init{};
    ASSERT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
    HostFrame frame;
    std::vector<Det> dets = {Det{4, 1, 2, 3, 4, 0.5f, 9}, Grid(H, 1, 0.9f, 21), Grid(C, 2, 0.8f),
                             Grid(D, 3, 0.7f)};
    // With the cat at place 2 this makes sixteen, one more than a class may have, so the line
    // about too many cats is written exactly once.
    for (int k = 0; k < 15; ++k) dets.push_back(Grid(C, 4 + k, 0.6f));
    frame.SetFrame(1);
    frame.SetObjects(dets);
    // The capture starts after Init, so the messages of Init are not among the texts.
    LogCapture capture;
    ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    lib.Deinit(&handle);

    const std::vector<std::string> texts = capture.Texts("VRL.VeDuz.CMotAlgo");
    // The whole text must be equal, with its spacing, its spelling and the newline that some of
    // the lines end in; tidying one of them in the driver makes this test fail.
    const auto has = [&texts](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    // The indices in the result lines are places in the output: the other object at 0, the human
    // at 1, fifteen cats from 2 to 16 and the dog at 17, which gives 18 in all. The input lines
    // use the places in the host's list, where the dog was at 3.
    const char* const expected[] = {
        "[MotProcess   , 151] process other input:[frameNumber: 1], [index: 0], [label: 4], "
        "[conf: 0.500000],[index: 1,2,3,4]",
        "[MotProcess   , 116] process human input:[frameNumber: 1], [index: 1], [id: 21], [conf: "
        "0.900000],[index: 160,10,260,190]\n",
        "[MotProcess   , 132] process cat input:[frameNumber: 1], [index: 2], [label: 2], [conf: "
        "0.800000],[index: 310,10,410,190]",
        "[MotProcess   , 147] process dog input:[frameNumber: 1], [index: 3], [label: 3], [conf: "
        "0.700000],[index: 460,10,560,190]",
        "[MotProcess   , 123] cat count >= 15",
        "[MotProcess   , 177] human",
        "[MotProcess   , 186] cat",
        "[MotProcess   , 195] dog",
        "[MotProcess   , 223] kf Update: [id: 1], [score: 0.900000], [cord: 160, 10, 260, 190]\n",
        "[MotProcess   , 242] kf cat update: [id: 1], [score: 0.800000], [cord: 310, 10, 410, "
        "190]\n",
        "[MotProcess   , 259] kf dog update: [id: 1], [score: 0.700000], [cord: 460, 10, 560, "
        "190]\n",
        "[MotProcess   , 262] humanoutCount: 1, catOutCount: 15, dogOutCount: 1",
        "[MotProcess   , 274] process other output:[frameNumber: 1], [index: 0], [label: 4], "
        "[conf: 0.500000],[index: 1,2,3,4]",
        "[MotProcess   , 278] otherCount: 1",
        "[MotProcess   , 290] process human result:[frameNumber: 1],[index: 1], [id: 1], [conf: "
        "0.900000],[index: 160,10,260,190]\n",
        "[MotProcess   , 309] process cat result:[frameNumber: 1],[index: 2], [id: 1], [conf: "
        "0.800000],[index: 310,10,410,190]\n",
        "[MotProcess   , 323] process dog result:[frameNumber: 1],[index: 17], [id: 1], [conf: "
        "0.700000],[index: 460,10,560,190]\n",
        "[MotProcess   , 329] process result:[frameNumber: 1][humanCount: 1][catCount: "
        "15][dogCount: 1][other: 1][all: 18]",
    };
    // Each text only has to be present. The order of the lines is not checked.
    for (const char* text : expected) EXPECT_TRUE(has(text)) << text;
    EXPECT_EQ(capture.Count("cat count >= 15"), 1);
}
