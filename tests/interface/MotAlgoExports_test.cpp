// The exported functions seen from a camera host: argument checks, result
// codes, the bypass switch, the handle's life and the trace sections.
#include <gtest/gtest.h>

#include <cstring>

#include "HostHarness.h"
#include "LogCapture.h"

namespace {

using veduz_test::Det;
using veduz_test::HostFrame;
using veduz_test::LogCapture;
using veduz_test::PropertyScope;
using veduz_test::RawRecord;
using veduz_test::TraceCapture;
using veduz_test::VeDuzLibrary;

constexpr const char* kInterfaceTag = "VRL.VeDuz.MOTInterface";

// Each test begins with a null handle and a fresh library object. Members are destroyed in reverse
// order of declaration, so lib goes while capture and props still exist; keep that order when
// adding members.
class ExportsTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so an instance that a test left behind is still
    // released. Tests that call Deinit themselves end with a null handle and are skipped here.
    void TearDown() override
    {
        if (handle != nullptr) lib.Deinit(&handle);
    }
    // An init record over raw bytes, its bytes 8..63 set to a pattern.
    static RawRecord MakeInitRecord()
    {
        RawRecord raw(sizeof(MotInitParam), 3);
        // Every byte holds its own index, so a changed or shifted byte shows in a comparison with
        // i. Bytes 0..7 get the pattern too: the record's leading pointer is non-null garbage
        // until Init replaces it.
        for (std::size_t i = 0; i < raw.size(); ++i) raw.data()[i] = static_cast<unsigned char>(i);
        return raw;
    }
    // A view, not a copy: what the library writes through it appears in raw.data(), and raw must
    // outlive the pointer.
    MotInitParam* AsInit(RawRecord& raw) { return reinterpret_cast<MotInitParam*>(raw.data()); }

    PropertyScope props;
    LogCapture capture;
    VeDuzLibrary lib;
    void* handle = nullptr;
};

TEST_F(ExportsTest, InitHandsOutAReservedAreaAndKeepsTheRestOfTheRecord)
{
    RawRecord raw = MakeInitRecord();
    ASSERT_EQ(lib.Init(&handle, AsInit(raw), sizeof(MotInitParam)), RC_OK);
    ASSERT_NE(handle, nullptr);
    void* reserved = nullptr;
    // The pointer takes up the first 8 bytes of the record; copying it out avoids a read through a
    // possibly misaligned address.
    std::memcpy(&reserved, raw.data(), sizeof(reserved));
    ASSERT_NE(reserved, nullptr);
    const unsigned char zeros[32] = {};
    EXPECT_EQ(std::memcmp(reserved, zeros, sizeof(zeros)), 0);
    // Starts at 8 because Init has just replaced bytes 0..7 with the pointer checked above.
    for (std::size_t i = 8; i < raw.size(); ++i) EXPECT_EQ(raw.data()[i], i) << "byte " << i;
    EXPECT_TRUE(raw.GuardsIntact());
    // The expected text stops after "Last Commit: ", so what the banner prints next is not pinned.
    EXPECT_EQ(
        capture.Count(
            "VRLCompute.VeDuz V0.0.5 , Version Info: MotAlgo Project V" VEDUZ_PROJECT_VERSION ". "
            "Last Commit: "),
        1);
}

// Each case spoils one argument of an otherwise valid call, so a refusal can be traced to that
// argument.
struct BadInitCase {
    const char* name;
    bool nullHandleAddress;
    bool nullParam;
    // Kept at 64 bits for SizeHuge: the low 32 bits of 0x100000040 are 0x40, that is 64, so a
    // check that narrowed the size first would accept it.
    uint64_t size;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const BadInitCase& c, std::ostream* os)
{
    *os << c.name;
}

class InitArguments : public ExportsTest, public ::testing::WithParamInterface<BadInitCase> {};

TEST_P(InitArguments, AreRefusedWithInvalidArgumentAndNoBanner)
{
    const BadInitCase& c = GetParam();
    RawRecord raw = MakeInitRecord();
    void* stale = &raw;  // a value the host left in its handle
    void** address = c.nullHandleAddress ? nullptr : &stale;
    EXPECT_EQ(lib.Init(address, c.nullParam ? nullptr : AsInit(raw), c.size), RC_InvalidArgument);
    // A refused Init must also clear the host's variable, or the host could go on to use the stale
    // value as a handle.
    if (!c.nullHandleAddress) {
        EXPECT_EQ(stale, nullptr);
    }
    // From byte 0 this time: a refused Init must not even store the reserved pointer.
    for (std::size_t i = 0; i < raw.size(); ++i) EXPECT_EQ(raw.data()[i], i) << "byte " << i;
    EXPECT_EQ(capture.Count("VRLCompute"), 0);
    // The size line is expected in every case, also where the size is right and a pointer is null.
    EXPECT_EQ(capture.Count("sizeof(MotInitParam) = 64"), 1);
}

// The last argument turns the case name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, InitArguments,
                         ::testing::Values(BadInitCase{"Size63", false, false, 63},
                                           BadInitCase{"Size65", false, false, 65},
                                           BadInitCase{"SizeHuge", false, false, 0x100000040ull},
                                           BadInitCase{"NullHandleAddress", true, false, 64},
                                           BadInitCase{"NullParam", false, true, 64}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ExportsTest, ProcessRefusesBadArgumentsWithInvalidArgument)
{
    RawRecord raw = MakeInitRecord();
    ASSERT_EQ(lib.Init(&handle, AsInit(raw), sizeof(MotInitParam)), RC_OK);
    HostFrame frame;
    frame.SetObjects({{MOT_LABEL_HUMAN, 10, 10, 50, 90, 0.9f}});
    EXPECT_EQ(lib.Process(nullptr, frame.param(), 56), RC_InvalidArgument);
    EXPECT_EQ(lib.Process(handle, nullptr, 56), RC_InvalidArgument);
    EXPECT_EQ(lib.Process(handle, frame.param(), 55), RC_InvalidArgument);
    EXPECT_EQ(lib.Process(handle, frame.param(), 57), RC_InvalidArgument);
    // One line for each of the four refused calls above, whichever argument was wrong.
    EXPECT_EQ(capture.Count("sizeof(MotProcessParam) = 56"), 4);
    EXPECT_EQ(frame.count(), 1);
    EXPECT_TRUE(frame.GuardsIntact());
}

TEST_F(ExportsTest, ProcessWithNullObjectsLogsTwoErrorsAndReturnsInvalidArgument)
{
    RawRecord raw = MakeInitRecord();
    ASSERT_EQ(lib.Init(&handle, AsInit(raw), sizeof(MotInitParam)), RC_OK);
    HostFrame frame;
    frame.param()->objects = nullptr;
    // Drops what Init logged, so that the count of two below covers this Process call alone.
    capture.Clear();
    EXPECT_EQ(lib.Process(handle, frame.param(), 56), RC_InvalidArgument);
    const auto errors = capture.Texts(kInterfaceTag);
    ASSERT_EQ(errors.size(), 2u);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "[CheckProcessP,  31] ibuf = %p",
                  static_cast<void*>(frame.image()));
    EXPECT_EQ(errors[0], expected);
    // The log names the inner code, RC_NullPointer, while the host receives RC_InvalidArgument.
    // Function names fill a 13-character column, which cuts MotAlgoProcess to MotAlgoProces.
    EXPECT_EQ(errors[1], "[MotAlgoProces, 100] CheckInit Failed! ret = RC_NullPointer");

    // The list is put back first, so that the null image is the only thing wrong with the second
    // call.
    frame.param()->objects = frame.list();
    frame.param()->ibuf = nullptr;
    EXPECT_EQ(lib.Process(handle, frame.param(), 56), RC_InvalidArgument);
}

TEST_F(ExportsTest, ResetWithNullHandleReturnsMinusOne)
{
    EXPECT_EQ(lib.Reset(nullptr), -1);
    EXPECT_EQ(capture.Count("[MotAlgoReset , 128] algo is nullptr"), 1);
}

TEST_F(ExportsTest, DeinitReleasesOnceAndNullsTheHandle)
{
    RawRecord raw = MakeInitRecord();
    ASSERT_EQ(lib.Init(&handle, AsInit(raw), sizeof(MotInitParam)), RC_OK);
    lib.Deinit(&handle);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(capture.Count("algo is nullptr"), 0);
    // Here the address is valid but holds null; the next call passes a null address. Both take the
    // same logged path, hence the count of 2.
    lib.Deinit(&handle);
    lib.Deinit(nullptr);
    EXPECT_EQ(capture.Count("[MotAlgoDeinit, 153] algo is nullptr"), 2);
}

TEST_F(ExportsTest, GetVersionNeedsNoInstance)
{
    EXPECT_STREQ(lib.GetVersion(), "MotAlgo Project V" VEDUZ_PROJECT_VERSION);
    RawRecord raw = MakeInitRecord();
    ASSERT_EQ(lib.Init(&handle, AsInit(raw), sizeof(MotInitParam)), RC_OK);
    lib.Deinit(&handle);
    EXPECT_STREQ(lib.GetVersion(), "MotAlgo Project V" VEDUZ_PROJECT_VERSION);
}

TEST_F(ExportsTest, BypassMakesEveryCallReturnAtOnceAndFollowsTheProperty)
{
    RawRecord raw = MakeInitRecord();
    ASSERT_EQ(lib.Init(&handle, AsInit(raw), sizeof(MotInitParam)), RC_OK);
    HostFrame frame;
    frame.SetFrame(1);
    frame.SetObjects({{MOT_LABEL_HUMAN, 10, 10, 50, 90, 0.9f, 77}});

    // Set after Init on purpose: the switch has to act on an instance that already exists.
    props.Set("vendor.camera.vrl.MotAlgo.bypass", "1");
    const auto before = frame.ListBytes();
    EXPECT_EQ(lib.Process(handle, frame.param(), 56), RC_OK);
    EXPECT_EQ(frame.ListBytes(), before);
    EXPECT_EQ(lib.Reset(handle), RC_OK);
    // A non-null marker tells a bypassed Init, which leaves the variable alone, from a refused
    // one, which nulls it. The result code is RC_OK, so only the variable shows that no instance
    // was made.
    void* sentinel = &frame;
    void* kept = sentinel;
    EXPECT_EQ(lib.Init(&kept, AsInit(raw), 64), RC_OK);
    EXPECT_EQ(kept, sentinel);
    void* instance = handle;
    lib.Deinit(&handle);
    EXPECT_EQ(handle, instance) << "bypassed deinit keeps the instance";

    // Lifting the bypass also lets TearDown release the instance that the bypassed Deinit kept.
    props.Set("vendor.camera.vrl.MotAlgo.bypass", nullptr);
    EXPECT_EQ(lib.Process(handle, frame.param(), 56), RC_OK);
    ASSERT_EQ(frame.count(), 1);
    // The host's id 77 is overwritten by the tracker's own numbering, which shows that the call
    // was really processed.
    EXPECT_EQ(+frame.Object(0).id, 1) << "first tracker frame confirms at once";
}

TEST_F(ExportsTest, EveryCheckedCallClosesItsTraceSectionAlsoOnFailure)
{
    VEDUZ_HOST_DEBUG_SWITCHES(lib, false, false, true);
    props.Set("debug.atrace.tags.enableflags", "0x400");
    TraceCapture trace;
    RawRecord raw = MakeInitRecord();
    ASSERT_EQ(lib.Init(&handle, AsInit(raw), sizeof(MotInitParam)), RC_OK);
    HostFrame frame;
    frame.SetObjects({{MOT_LABEL_DOG, 10, 10, 50, 90, 0.9f}});
    EXPECT_EQ(lib.Process(handle, frame.param(), 56), RC_OK);
    frame.param()->ibuf = nullptr;
    EXPECT_EQ(lib.Process(handle, frame.param(), 56), RC_InvalidArgument);
    // Refused before its section opens, so the three Process calls leave only two MotAlgoProcess
    // entries in the list below.
    EXPECT_EQ(lib.Process(handle, frame.param(), 3), RC_InvalidArgument);  // refused before
    EXPECT_EQ(lib.Reset(handle), RC_OK);
    lib.Deinit(&handle);

    std::vector<std::string> sections;
    int depth = 0;
    for (const auto& e : trace.events) {
        if (e.begin) {
            sections.push_back(e.name);
            ++depth;
        } else {
            --depth;
        }
        // Below 0 would be an end without a begin, above 1 a section nested in another; the final
        // 0 shows that the failed call closed its section too.
        EXPECT_GE(depth, 0);
        EXPECT_LE(depth, 1);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(sections, (std::vector<std::string>{"MotAlgoInit", "MotAlgoProcess", "MotAlgoProcess",
                                                  "MotAlgoReset", "MotAlgoDeinit"}));
}

TEST_F(ExportsTest, SuccessfulProcessWritesOneTimingLine)
{
    VEDUZ_HOST_DEBUG_SWITCHES(lib, true, true);
    RawRecord raw = MakeInitRecord();
    ASSERT_EQ(lib.Init(&handle, AsInit(raw), sizeof(MotInitParam)), RC_OK);
    HostFrame frame;
    frame.SetObjects({{MOT_LABEL_CAT, 10, 10, 50, 90, 0.9f}});
    capture.Clear();
    ASSERT_EQ(lib.Process(handle, frame.param(), 56), RC_OK);
    const auto lines = capture.Texts("VRL.VeDuz.MOTInterface.Timer");
    ASSERT_EQ(lines.size(), 1u);
    // The name is padded to 40 characters: 14 for MotAlgoProcess and 26 spaces.
    const std::string head = "[Time] MotAlgoProcess" + std::string(26, ' ') + ": ";
    // Searching backwards from position 0 makes rfind a plain prefix test. The duration between
    // head and unit varies from run to run and is not compared.
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " ms");
}

}  // namespace
