// The debug dump: its file, its index line and its failure paths. Dumps go to
// a fixed device path; these tests create it when allowed (as root), remove
// what they created, and skip otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "HostHarness.h"
#include "LogCapture.h"
#include "MotDumpFormat.h"

namespace {

using veduz_test::Det;
using veduz_test::HostFrame;
using veduz_test::LogCapture;
using veduz_test::PropertyScope;
using veduz_test::VeDuzLibrary;

const std::string kDir = MOT_DUMP_DIRECTORY;
// Adjacent string literals are joined at compile time, so both macros must expand to literals.
const std::string kIndex = MOT_DUMP_DIRECTORY "/" MOT_DUMP_INDEX_NAME;

// True for a file or a directory. A path that cannot be examined, for example for lack of
// permission, counts as absent.
bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty string,
// which the callers' size and content checks then report.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the missing parts of the dump directory and removes them again.
class DumpDirectory {
public:
    // Builds the path one level at a time, since mkdir does not create parents: /data, then
    // /data/vendor, and so on. On failure it stops, and the levels made so far stay recorded for
    // the destructor.
    bool Create()
    {
        std::string path;
        for (const char* part : {"/data", "/vendor", "/camera", "/mot", "/exifData"}) {
            path += part;
            // A level that was already there is not recorded, so the destructor never tries to
            // remove a directory of the machine's own.
            if (Exists(path)) continue;
            if (mkdir(path.c_str(), 0755) != 0) return false;
            created.push_back(path);
        }
        return true;
    }
    // True when this object made the last level itself, which means that it started out empty. If
    // the leaf existed before, the result is false and the tests that need a fresh directory skip.
    bool CreatedLeaf() const { return !created.empty() && created.back() == kDir; }
    ~DumpDirectory()
    {
        // The index is deleted only from a directory made here, so an index that was there before
        // is kept. It must go first because rmdir refuses a directory that is not empty; for the
        // same reason a test has to delete its own .bin files.
        if (CreatedLeaf()) {
            std::remove(kIndex.c_str());
        }
        // Deepest level first, since a parent can be removed only once its child is gone.
        for (auto it = created.rbegin(); it != created.rend(); ++it) rmdir(it->c_str());
    }

private:
    std::vector<std::string> created;
};

// The instance is created by Start and not by the fixture, because a test must set the debug
// switches before Init. TearDown releases it before the directory member is destroyed and cleans
// up the disk.
class DumpTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (handle != nullptr) lib.Deinit(&handle);
    }
    // Creates the instance, once the test has set its switches.
    void Start()
    {
        MotInitParam init{};
        ASSERT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
    }
    // Needs an empty dump directory of the test's own making.
    bool MakeFreshDirectory() { return directory.Create() && directory.CreatedLeaf(); }

    PropertyScope props;
    LogCapture capture;
    VeDuzLibrary lib;
    void* handle = nullptr;
    DumpDirectory directory;
};

// A macro and not a function, because GTEST_SKIP returns from the function that contains it and
// must end the test itself. The do-while makes the use a single statement.
#define REQUIRE_FRESH_DUMP_DIRECTORY()                                                   \
    do {                                                                                 \
        if (!MakeFreshDirectory()) {                                                     \
            GTEST_SKIP() << kDir << " exists already or cannot be created (needs root)"; \
        }                                                                                \
    } while (0)

TEST_F(DumpTest, TrackedFrameIsWrittenWholeAndListedInTheIndex)
{
    VEDUZ_HOST_DEBUG_SWITCHES(lib, false, false, false, false, true);
    REQUIRE_FRESH_DUMP_DIRECTORY();
    Start();
    // One and a half bytes per pixel, 460800 in all. The pattern repeats every 256 bytes but
    // differs between neighbours, so a shifted copy shows up.
    std::vector<unsigned char> pixels(640 * 480 * 3 / 2);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
    HostFrame frame;
    frame.SetFrame(12, 345, -9);
    frame.SetImage(pixels.data(), 640, 480);
    // Twenty detections: one of label 0, one human of zero width (left and right both 10) and
    // eighteen cats. The cats are 50 wide with gaps of 10, so they do not overlap. In the result
    // the human is dropped and three cats exceed the limit.
    std::vector<Det> dets = {{0, 1, 1, 5, 5, 0.1f, 70},
                             {MOT_LABEL_HUMAN, 10, 10, 10, 50, 0.9f, 71}};
    for (int k = 0; k < 18; ++k)
        dets.push_back({MOT_LABEL_CAT, 10 + 60 * k, 10, 60 + 60 * k, 90, 0.8f, 100 + k});
    frame.SetObjects(dets);
    ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    ASSERT_EQ(frame.count(), 16);  // one other object and fifteen cats

    const std::string file = kDir + "/00_12_345.bin";
    const std::string bytes = ReadFile(file);
    // Deleted before the checks on its content, so that a failing one does not leave a file that
    // keeps the directory from being removed.
    std::remove(file.c_str());
    // Checked before the memcpy, which reads a whole record out of this string.
    ASSERT_EQ(bytes.size(), 928900u);
    MotDumpRecord* record = new MotDumpRecord;
    std::memcpy(record, bytes.data(), sizeof(*record));
    // The block holds 15 of the 20 entries received. Entry i from 2 on is cat i - 2 with id 100 +
    // i - 2, so entry 14 has id 112, and slot 15 stays zero.
    EXPECT_EQ(+record->inPut.count, 15);
    EXPECT_EQ(+record->inPut.ids[0], 70);
    EXPECT_EQ(+record->inPut.ids[1], 71) << "the input block is the frame as received";
    EXPECT_EQ(+record->inPut.boxes[1].right, 10);
    EXPECT_EQ(+record->inPut.ids[14], 112);
    EXPECT_EQ(+record->inPut.ids[15], 0);
    // The host's list has 16 entries but the block again stops at 15. Entry 1 is the first cat,
    // moved up into the dropped human's place and given tracker id 1.
    EXPECT_EQ(+record->outPut.count, 15);
    EXPECT_EQ(+record->outPut.ids[0], 70);
    EXPECT_EQ(+record->outPut.ids[1], 1);
    EXPECT_EQ(+record->outPut.boxes[1].left, 10);
    EXPECT_EQ(+record->outPut.boxes[1].conf, 0.8f);
    EXPECT_EQ(+record->frameNumber, 12u);
    EXPECT_EQ(+record->frameTag, 345u);
    EXPECT_EQ(+record->frameExtra, -9);
    EXPECT_EQ(+record->image.width, 640);
    EXPECT_EQ(+record->image.height, 480);
    EXPECT_EQ(std::memcmp(record->pixels, pixels.data(), pixels.size()), 0);
    // The image fills just the front of the pixel area; the rest must be zero and not leftover
    // memory.
    for (std::size_t i = pixels.size(); i < sizeof(record->pixels); ++i) {
        ASSERT_EQ(record->pixels[i], 0) << i;
    }
    delete record;
    // The index names the dump by a relative path of its own, not by the directory it was written
    // to, and ends each entry with a newline.
    EXPECT_EQ(ReadFile(kIndex), "../../testData/exifData/00_12_345.bin\n");
}

TEST_F(DumpTest, OversizedImageIsRefusedAndTheFrameStillSucceeds)
{
    VEDUZ_HOST_DEBUG_SWITCHES(lib, false, false, false, false, true);
    REQUIRE_FRESH_DUMP_DIRECTORY();
    Start();
    // For example 65536 x 65537 is 2^32 + 65536, which 32-bit arithmetic reduces to 65536. The
    // last height and width multiply to 2^31, one more than int32_t can hold.
    struct SizeCase {
        int32_t width, height;
    };
    // 1280x720 is larger than the pixel area; the others would wrap around
    // in 32-bit arithmetic to a small count.
    for (SizeCase size : {SizeCase{1280, 720}, SizeCase{65536, 65537}, SizeCase{-2, 480},
                          SizeCase{-2147483647 - 1, -1}}) {
        // Far smaller than the stated sizes, so the size has to be refused before the copy starts,
        // or the copy would read past this buffer.
        std::vector<unsigned char> pixels(16);
        HostFrame frame;
        frame.SetFrame(1, 2);
        frame.SetImage(pixels.data(), size.width, size.height);
        frame.SetObjects({{MOT_LABEL_DOG, 10, 10, 60, 90, 0.8f}});
        // Cleared for each size, so that the counts of 1 below belong to this frame.
        capture.Clear();
        ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
        EXPECT_EQ(capture.Count("memcpy_s img failed eRet[162]"), 1) << size.width;
        EXPECT_EQ(capture.Count("MotDump failed!!!!!!!!!!!!!"), 1);
        EXPECT_EQ(frame.count(), 1);
        EXPECT_FALSE(Exists(kDir + "/00_1_2.bin"));
        EXPECT_TRUE(frame.GuardsIntact());
    }
}

TEST_F(DumpTest, MissingDirectoryFailsTheDumpOnly)
{
    VEDUZ_HOST_DEBUG_SWITCHES(lib, false, false, false, false, true);
    // Here the absent directory is the condition under test, so this case needs no root but has to
    // skip where the directory exists.
    if (Exists(kDir)) GTEST_SKIP() << kDir << " exists on this machine";
    Start();
    // The buffer matches the stated 16 x 16 image, 384 bytes, so the dump gets past its size check
    // and fails at opening the file.
    std::vector<unsigned char> pixels(16 * 16 * 3 / 2);
    HostFrame frame;
    frame.SetFrame(5, 6);
    frame.SetImage(pixels.data(), 16, 16);
    frame.SetObjects({{MOT_LABEL_HUMAN, 10, 10, 60, 90, 0.8f}});
    ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    EXPECT_EQ(capture.Count("MotDump() Can't Open file: " + kDir + "/00_5_6.bin"), 1);
    EXPECT_EQ(frame.count(), 1);
    EXPECT_EQ(+frame.Object(0).id, 1);
    EXPECT_FALSE(Exists(kIndex));
}

struct NoDumpCase {
    const char* name;
    bool dumpSwitch;
    Det det;
    int32_t countBack;  // the host's count after the frame
};

void PrintTo(const NoDumpCase& c, std::ostream* os)
{
    *os << c.name;
}

// Frames that must leave no dump and no index line. The switches are read
// once per process, so every case runs in its own.
class NoDumpOf : public DumpTest, public ::testing::WithParamInterface<NoDumpCase> {};

TEST_P(NoDumpOf, FrameLeavesNoFile)
{
    const NoDumpCase& c = GetParam();
    VEDUZ_HOST_DEBUG_SWITCHES(lib, false, false, false, false, c.dumpSwitch);
    REQUIRE_FRESH_DUMP_DIRECTORY();
    Start();
    HostFrame frame;
    frame.SetFrame(3, 4);
    frame.SetObjects({c.det});
    ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    EXPECT_FALSE(Exists(kDir + "/00_3_4.bin"));
    EXPECT_FALSE(Exists(kIndex));
    // The count is 1 in all three cases. Note the invalid box: alone it stays in the host's list,
    // whereas in the whole-frame test above such a box disappears once other objects are tracked.
    EXPECT_EQ(frame.count(), c.countBack);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, NoDumpOf,
    ::testing::Values(
        // Nothing tracked: the frame returns before the dump.
        NoDumpCase{"OnlyAnOtherObject", true, {0, 10, 10, 60, 90, 0.8f}, 1},
        NoDumpCase{"OnlyAnInvalidBox", true, {MOT_LABEL_HUMAN, 10, 10, 10, 90, 0.8f}, 1},
        // A tracked frame with the switch off.
        NoDumpCase{"SwitchOff", false, {MOT_LABEL_HUMAN, 10, 10, 60, 90, 0.8f, 55}, 1}),
    [](const ::testing::TestParamInfo<NoDumpCase>& p) { return std::string(p.param.name); });

}  // namespace
