// The dump inspector on dumps that the library itself wrote during a
// replay, how the replay keeps runs' dumps apart and puts them in place only
// when the run succeeds, a --dump run's report showing the dumps' images,
// and a file that is no dump.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "MotDumpFormat.h"
#include "ToolRunner.h"
#include "ToolTestFiles.h"
#include "common/Json.h"
#include "dump/DumpImage.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::RunAtOnce;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

// Runs the replay and dump tools as separate processes and checks their exit codes, messages and
// files. The library writes dumps into one fixed directory shared by all runs, so a replay takes
// its turn there, moves its own dumps to its output folder and leaves the directory as it was. The
// fixtures set up that directory and restore it, and DirectoryState before and after a run shows
// whether the tool did its part. FilesBelow compares the dumps that reached an output folder with
// those of a run made alone.
const std::string kData = VEDUZ_TOOLS_DATA;

// Where the library writes its dumps, and the tag the replay gives frame f
// of a 7 fps sequence.
const fs::path kDumpDirectory = MOT_DUMP_DIRECTORY;
std::string DumpName(int frame)
{
    // Must give the same number as the replay, cut and not rounded: frame 1 is 142857.14..., so
    // its file is 00_1_142857.bin.
    const auto tag = static_cast<uint64_t>(frame * (1e6 / 7.0));
    return "00_" + std::to_string(frame) + "_" + std::to_string(tag) + ".bin";
}

// Everything in the dump directory with its content; empty when it is absent.
std::map<std::string, std::string> DirectoryState()
{
    std::map<std::string, std::string> state;
    std::error_code ec;
    // With an error code an absent directory is an empty state, not an exception.
    if (!fs::is_directory(kDumpDirectory, ec)) return state;
    // Lists directories as well as files, so a working folder left behind by a run makes the state
    // differ.
    for (const auto& entry : fs::directory_iterator(kDumpDirectory)) {
        state[entry.path().filename().string()] = veduz_tools_test::ReadText(entry.path().string());
    }
    return state;
}

// Puts the dump directory back as the test found it: a planted earlier dump
// and index line, and the directories themselves when the test made them.
class DumpDirectoryGuard {
public:
    DumpDirectoryGuard()
    {
        // Has to run before the directories are made. Walking upwards stores the innermost
        // directory first, the order in which the destructor can remove them.
        for (fs::path p = kDumpDirectory; p != p.root_path(); p = p.parent_path()) {
            if (!fs::exists(p)) missing.push_back(p);
        }
        std::error_code ec;
        fs::create_directories(kDumpDirectory, ec);
        usable = !ec;
        // Nothing is planted in this case; the destructor returns early too, and the fixture skips
        // the test.
        if (!usable) return;
        const fs::path index = kDumpDirectory / "test_images.txt";
        // What was there is read before anything is planted, or the guard would later restore its
        // own text.
        indexExisted = fs::exists(index);
        if (indexExisted) indexBefore = veduz_tools_test::ReadText(index.string());
        earlier = kDumpDirectory / DumpName(1);
        earlierExisted = fs::exists(earlier);
        if (earlierExisted) earlierBefore = veduz_tools_test::ReadText(earlier.string());
        // An earlier run's dump of the same name and its index line.
        std::ofstream(earlier, std::ios::binary) << "an earlier run's dump";
        // Appended, so index lines from before stay in front of the planted one.
        std::ofstream(index, std::ios::binary | std::ios::app)
            << "../../testData/exifData/" << DumpName(1) << "\n";
    }
    ~DumpDirectoryGuard()
    {
        std::error_code ec;
        if (!usable) return;
        const fs::path index = kDumpDirectory / "test_images.txt";
        if (indexExisted) {
            // Written anew from the saved text, which drops the planted line and whatever a failed
            // test added.
            std::ofstream(index, std::ios::binary | std::ios::trunc) << indexBefore;
        } else {
            fs::remove(index, ec);
        }
        if (earlierExisted) {
            std::ofstream(earlier, std::ios::binary | std::ios::trunc) << earlierBefore;
        } else {
            fs::remove(earlier, ec);
        }
        // remove takes only empty directories, so one that still holds something stays; the error
        // code keeps the destructor from throwing.
        for (const fs::path& p : missing) fs::remove(p, ec);  // innermost first
    }
    bool usable = false;

private:
    std::vector<fs::path> missing;
    fs::path earlier;
    bool indexExisted = false, earlierExisted = false;
    std::string indexBefore, earlierBefore;
};

// A test that replays with --dump: a scratch folder, and the dump directory
// as it was before, which the test puts back at its end.
class DumpingReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The guard is a member and has already done its work when SetUp runs.
        if (!guard.usable) GTEST_SKIP() << kDumpDirectory << " cannot be created (needs root)";
        // Taken after the guard has planted its files, so a run that loses the earlier dump or its
        // index line is noticed.
        before = DirectoryState();
    }
    ScratchDir scratch;
    // Initialised from scratch, so it must be declared after it. Members are destroyed in reverse
    // order, so the dump directory is put back before the scratch folder goes.
    const std::string dir = scratch.path().string();
    DumpDirectoryGuard guard;
    std::map<std::string, std::string> before;
};

TEST_F(DumpingReplayTest, EachRunTakesItsOwnDumpsAndLeavesTheDumpDirectoryAsItWas)
{
    const std::string out = dir + "/out";
    // The second run goes into the same output folder, where it must replace the first run's dumps
    // and not add to the index.
    for (int runs = 1; runs <= 2; ++runs) {
        const auto replay = RunTool(
            VEDUZ_REPLAY_TOOL,
            {kData + "/tiny-seq", "-o", out, "--no-progress", "--dump", "--library", VEDUZ_LIBRARY},
            dir);
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        EXPECT_NE(replay.out.find("dumps     " + out + "/dumps/test_images.txt (8 frames)"),
                  std::string::npos)
            << replay.out;
        EXPECT_EQ(DirectoryState(), before) << "after run " << runs;
        std::string index;
        // Exactly the run's own eight lines. The planted line also names frame 1, so an index
        // taken over as found would hold it twice.
        for (int f = 1; f <= 8; ++f) index += "../../testData/exifData/" + DumpName(f) + "\n";
        EXPECT_EQ(veduz_tools_test::ReadText(out + "/dumps/test_images.txt"), index)
            << "after run " << runs;
    }

    const auto inspect = RunTool(
        VEDUZ_DUMP_TOOL, {"--json", "--png", dir + "/png", out + "/dumps/test_images.txt"}, dir);
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err;
    // Frame 1 as fed: both detections in file order, ids not yet set.
    EXPECT_NE(inspect.out.find(
                  "\"frameNumber\": 1, \"frameTag\": 142857, \"frameExtra\": 0, \"width\": 320, "
                  "\"height\": 240, \"input\": [{\"id\": -1, \"left\": 20, \"top\": 51, "
                  "\"right\": 61, \"bottom\": 150, \"conf\": 0.89}, {\"id\": -1, \"left\": 249"),
              std::string::npos)
        << inspect.out;
    EXPECT_NE(inspect.out.find("\"frameNumber\": 8,"), std::string::npos);
    // Nine would mean that more was taken over than the run's eight frames.
    EXPECT_EQ(inspect.out.find("\"frameNumber\": 9,"), std::string::npos);

    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    // The picture has the dump's name with the four characters ".bin" replaced: 00_1_142857.png.
    const std::string first =
        dir + "/png/" + DumpName(1).substr(0, DumpName(1).size() - 4) + ".png";
    ASSERT_NE(png_image_begin_read_from_file(&png, first.c_str()), 0) << first;
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 240u);
    // Only the header was read, so the reader's memory has to be freed here; finishing the read
    // would have done it.
    png_image_free(&png);
}

TEST_F(DumpingReplayTest, ImagesTooLargeToDumpAreNamedAtTheStart)
{
    const std::string det =
        scratch.Write("det.txt", "1,-1,10,10,50,80,0.9\n2,-1,12,10,50,80,0.9\n");
    // 1280 * 720 pixels at one and a half bytes each are 1382400 bytes, above the limit of 921600.
    // The run still succeeds, as only its dumps are lost.
    const auto replay = RunTool(VEDUZ_REPLAY_TOOL,
                                {det, "--size", "1280x720", "-o", dir + "/out", "--no-progress",
                                 "--dump", "--library", VEDUZ_LIBRARY},
                                dir);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    // Compared as a whole, so no second message may appear on the error stream.
    EXPECT_EQ(replay.err,
              "veduz-replay: warning: 1280x720 frames hold 1382400 bytes of pixels, more than the "
              "921600 a dump "
              "can take; the library will dump no frame\n");
    EXPECT_NE(replay.out.find("dumps     none (no frame was dumped; see the log)"),
              std::string::npos)
        << replay.out;
    // Four errors for two frames, two for each frame.
    EXPECT_NE(
        replay.out.find("warning   the library logged 4 errors, the first: VRL.VeDuz.CMotAlgo: "
                        "[MotDump      , 424] memcpy_s img failed eRet[162]\n"),
        std::string::npos)
        << replay.out;
    // A run without dumps must not leave an empty folder that looks like a result.
    EXPECT_FALSE(fs::exists(dir + "/out/dumps"));
    EXPECT_EQ(DirectoryState(), before);
}

// A --dump run of input (the input and its options) into out.
std::vector<std::string> ReplayArgs(const std::vector<std::string>& input, const std::string& out,
                                    const std::vector<std::string>& more = {})
{
    std::vector<std::string> args = input;
    // The input and its options go first and the extra options last.
    args.insert(args.end(), {"-o", out, "--no-progress", "--dump", "--library", VEDUZ_LIBRARY});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Every file below folder, relative to it, with its content; with
// addressless, each dump's pixel address, which differs from run to run,
// cleared.
std::map<std::string, std::string> FilesBelow(const fs::path& folder, bool addressless = false)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    // A missing folder gives an empty map, so callers that need files check the size or compare
    // with a known set.
    if (!fs::is_directory(folder, ec)) return files;
    // The record stores the address its pixels had in the process that wrote it, which says
    // nothing about the image.
    constexpr std::size_t kAddress = offsetof(MotDumpRecord, image) + offsetof(MotImage, pixelData);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string content = veduz_tools_test::ReadText(entry.path().string());
        // Only a file of exactly a record's size is changed; the text index is compared as it is.
        if (addressless && content.size() == sizeof(MotDumpRecord)) {
            content.replace(kAddress, sizeof(void*), sizeof(void*), '\0');
        }
        files[fs::relative(entry.path(), folder).string()] = content;
    }
    return files;
}

// Entries of out named as a run's dumps folder is on its way in or out.
std::vector<std::string> DumpFoldersLeft(const fs::path& out)
{
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        // The dot keeps the finished "dumps" folder itself out of the list.
        if (name.rfind("dumps.", 0) == 0) left.push_back(name);
    }
    return left;
}

// Two frames at 25 fps, other dump names than the 8-frame sequence's.
std::vector<std::string> TwoFrames(const ScratchDir& scratch)
{
    // Writes det.txt into the scratch folder when called, and returns its path with the size
    // option it needs.
    return {scratch.Write("det.txt", "1,-1,10,10,50,80,0.9\n2,-1,12,10,50,80,0.9\n"), "--size",
            "320x240"};
}

// A run that must fail after an earlier one has filled the same output folder, either through its
// options or through a blocked output.
struct FailingDumpRun {
    const char* name;
    std::vector<std::string> args;  // "$DIR" is the scratch folder
    const char* blocked;            // made a directory first: an output that cannot be put in place
    const char* error;
};
VEDUZ_PRINT_CASE_NAME(FailingDumpRun)

class FailingDumpRunTest : public DumpingReplayTest,
                           public ::testing::WithParamInterface<FailingDumpRun> {};

TEST_P(FailingDumpRunTest, LeavesTheEarlierDumpsAsTheyWereAndTheNextRunReplacesThemWhole)
{
    const FailingDumpRun& c = GetParam();
    // A plain file that one case uses as if it were a folder.
    scratch.Write("file", "x");
    const std::vector<std::string> det = TwoFrames(scratch);
    // A run into a folder of its own shows what the last run below must end with.
    const auto lone = RunTool(VEDUZ_REPLAY_TOOL, ReplayArgs(det, dir + "/lone"), dir);
    ASSERT_EQ(lone.exitCode, 0) << lone.err;
    const auto loneDumps = FilesBelow(dir + "/lone/dumps", true);
    // Two dumps and the index; the size check keeps the later comparison from passing on two empty
    // maps.
    ASSERT_EQ(loneDumps.size(), 3u);

    const std::string out = dir + "/out";
    const auto earlier = RunTool(VEDUZ_REPLAY_TOOL, ReplayArgs({kData + "/tiny-seq"}, out), dir);
    ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
    const auto earlierDumps = FilesBelow(out + "/dumps");
    // Eight dumps and the index, more files than the next run has, so leftovers among them would
    // show.
    ASSERT_EQ(earlierDumps.size(), 9u);

    // Made only after the earlier run, which has to succeed.
    if (c.blocked != nullptr) fs::create_directories(dir + "/" + c.blocked);
    std::vector<std::string> more;
    for (const std::string& arg : c.args) more.push_back(veduz_tools_test::Expand(arg, dir));
    const auto failed = RunTool(VEDUZ_REPLAY_TOOL, ReplayArgs(det, out, more), dir);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find(c.error), std::string::npos) << failed.err;
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not whole dumps
    // of 928900 bytes. The pixel addresses stay in, as these must be the very same files.
    EXPECT_TRUE(FilesBelow(out + "/dumps") == earlierDumps) << "the earlier run's dumps changed";
    EXPECT_EQ(DumpFoldersLeft(out), std::vector<std::string>{});
    EXPECT_EQ(DirectoryState(), before);

    // With the obstacle gone the same command must succeed, so the failed run may leave nothing
    // that gets in its way.
    if (c.blocked != nullptr) fs::remove(dir + "/" + c.blocked);
    const auto next = RunTool(VEDUZ_REPLAY_TOOL, ReplayArgs(det, out), dir);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    // Here two different processes wrote the dumps, so the pixel addresses are cleared on both
    // sides.
    EXPECT_TRUE(FilesBelow(out + "/dumps", true) == loneDumps) << "not a lone run's dumps";
    EXPECT_EQ(DumpFoldersLeft(out), std::vector<std::string>{});
    EXPECT_EQ(DirectoryState(), before);
}

// One case fails on a folder that cannot be made, the other on a name already taken by a
// directory. The timeline gets its name from the input, det.txt.
const FailingDumpRun kFailingDumpRuns[] = {
    {"CsvBelowAFile", {"--csv", "$DIR/file/r.csv"}, nullptr, "cannot create directory"},
    {"TimelineWhereADirectoryIs",
     {},
     "out/det.timeline.svg",
     "is a directory; cannot write the file here"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailingDumpRunTest, ::testing::ValuesIn(kFailingDumpRuns),
                         veduz_tools_test::CaseName<FailingDumpRun>);

TEST_F(DumpingReplayTest, RunsIntoOneFolderAtOnceEachEndWithTheWholeDumpsOfOne)
{
    // The two inputs give different dump names and numbers of files, 9 and 3 with the index, so a
    // mix of both matches neither.
    const std::vector<std::vector<std::string>> inputs = {{kData + "/tiny-seq"},
                                                          TwoFrames(scratch)};
    std::vector<std::map<std::string, std::string>> lone;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        const std::string own = dir + "/lone" + std::to_string(k);
        const auto run = RunTool(VEDUZ_REPLAY_TOOL, ReplayArgs(inputs[k], own), dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        lone.push_back(FilesBelow(own + "/dumps", true));
    }
    const std::string out = dir + "/out";
    std::vector<std::vector<std::string>> launches;
    // Four processes at once, two for each input, so runs with equal dump names meet as well as
    // runs with different ones.
    for (int copy = 0; copy < 2; ++copy) {
        for (const auto& input : inputs) launches.push_back(ReplayArgs(input, out));
    }
    // From the second round on the runs also have to replace a folder that is already there.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const auto& run : RunAtOnce(VEDUZ_REPLAY_TOOL, launches, dir)) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
        const auto dumps = FilesBelow(out + "/dumps", true);
        // Which run commits last is left to chance, so either whole set is right.
        EXPECT_TRUE(dumps == lone[0] || dumps == lone[1]) << dumps.size() << " files, a mix";
        EXPECT_EQ(DumpFoldersLeft(out), std::vector<std::string>{});
    }
    EXPECT_EQ(DirectoryState(), before);
}

// A dump of a 4 x 2 grey image with no boxes.
std::string TinyDump()
{
    // With all bytes zero both box counts are 0. Setting the lowest byte is enough for a small
    // width or height, as the numbers are stored little-endian.
    std::string bytes(928900, '\0');
    bytes[7252 + 24] = 4;  // width in the stored image descriptor
    bytes[7252 + 28] = 2;  // height
    return bytes;
}

TEST(DumpToolTest, PicturesAppearOnlyWhenEveryDumpIsReadAndGetSafeNames)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // of "evil" is one.
    scratch.Write(
        "dumps/\x1b"
        "evil.bin",
        TinyDump());
    const std::string index = scratch.Write("dumps/test_images.txt",
                                            "../../testData/exifData/\x1b"
                                            "evil.bin\n");
    const std::string bad = scratch.Write("00_2_2.bin", std::string(1000, '\0'));

    // The readable dump comes first, so a tool that drew while it read would already have left a
    // picture when it met the bad one.
    const auto failed = RunTool(VEDUZ_DUMP_TOOL, {"--png", dir + "/png", index, bad}, dir);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err,
              "veduz-dump: " + bad + ": wrong size: 1000 bytes, a dump holds exactly 928900\n");
    EXPECT_TRUE(failed.out.empty());
    EXPECT_FALSE(fs::exists(dir + "/png")) << "pictures of a failed run";

    const auto drawn = RunTool(VEDUZ_DUMP_TOOL, {"--png", dir + "/png", index}, dir);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    // The control byte is shown as '?' on the output but becomes '_' in the picture's file name
    // below, since the two serve different ends.
    EXPECT_EQ(drawn.out.substr(0, drawn.out.find('\n')), dir + "/dumps/?evil.bin")
        << "the name as it can be shown";
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(dir + "/png"))
        pictures.push_back(entry.path().filename().string());
    EXPECT_EQ(pictures, std::vector<std::string>{"_evil.png"});
}

TEST(DumpToolTest, DumpsOfOneNameFromTwoFoldersAreRefusedRatherThanDrawnOverEachOther)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string first = scratch.Write("deviceA/00_5_100.bin", TinyDump());
    const std::string second = scratch.Write("deviceB/00_5_100.bin", TinyDump());

    // Both dumps would become 00_5_100.png. The error names both, and not even the first is drawn.
    const auto refused = RunTool(VEDUZ_DUMP_TOOL, {"--png", dir + "/png", first, second}, dir);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "veduz-dump: " + second + ": its picture " + dir +
                               "/png/00_5_100.png would replace that of " + first + "\n");
    EXPECT_TRUE(refused.out.empty());
    EXPECT_FALSE(fs::exists(dir + "/png")) << "pictures of a failed run";

    // One dump named twice (as an index lists a name once per dump) is one picture.
    const std::string again = dir + "/deviceB/../deviceA/00_5_100.bin";
    // The second path takes a detour through deviceB, so the tool has to compare where paths lead
    // and not how they are spelled.
    const auto drawn = RunTool(VEDUZ_DUMP_TOOL, {"--png", dir + "/png", first, again}, dir);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(dir + "/png"))
        pictures.push_back(entry.path().filename().string());
    EXPECT_EQ(pictures, std::vector<std::string>{"00_5_100.png"});
}

// A dump listed by its index and named too is drawn once.
TEST(DumpToolTest, ADumpListedByItsIndexAndByNameIsOnePicture)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string dump = scratch.Write("dumps/00_1_1.bin", TinyDump());
    const std::string index =
        scratch.Write("dumps/test_images.txt", "../../testData/exifData/00_1_1.bin\n");
    // The index and the argument lead to the same file, which must not be refused as two dumps
    // with one picture name.
    const auto twice = RunTool(VEDUZ_DUMP_TOOL, {"--png", dir + "/png", index, dump}, dir);
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_TRUE(fs::exists(dir + "/png/00_1_1.png"));
}

// A benchmark B-train of `count` copies of the tiny sequence, S1 to Sn; the
// seqinfo.ini of each with the given image size.
std::string TinyBenchmark(const ScratchDir& scratch, int count, const std::string& size = "")
{
    std::string extraInfo;
    if (!size.empty()) {
        // Splits "1280x720" at the x into imWidth=1280 and imHeight=720. Without a size nothing is
        // added to the copied seqinfo.ini.
        const auto x = size.find('x');
        extraInfo = "imWidth=" + size.substr(0, x) + "\nimHeight=" + size.substr(x + 1) + "\n";
    }
    return veduz_tools_test::WriteCopiesBenchmark(scratch, kData + "/tiny-seq", count,
                                                  {"seqinfo.ini", "det/det.txt"}, extraInfo);
}

// A test of runs that find no dump directory: one that exists is moved
// aside for the test and put back at its end; the runs must remove what
// they make of it.
class MissingDumpDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        if (fs::exists(kDumpDirectory, ec)) {
            fs::rename(kDumpDirectory, aside, ec);
            if (ec) GTEST_SKIP() << kDumpDirectory << " cannot be moved aside: " << ec.message();
            // Set only once the rename has worked, because TearDown moves the directory back on
            // the strength of it.
            movedAside = true;
        }
        // Looks after the move, so the dump directory itself always counts as missing here.
        for (fs::path p = kDumpDirectory; p != p.root_path(); p = p.parent_path()) {
            if (!fs::exists(p, ec)) missing.push_back(p);
        }
        // A trial run of what the tool will have to do. The directories are removed again at once,
        // so the test starts without them.
        fs::create_directories(kDumpDirectory, ec);
        const bool usable = !ec;
        RemoveMissing();
        if (!usable) GTEST_SKIP() << kDumpDirectory << " cannot be created (needs root)";
    }
    void TearDown() override
    {
        // Has to come before the rename, which needs the name to be free.
        RemoveMissing();
        std::error_code ec;
        if (movedAside) fs::rename(aside, kDumpDirectory, ec);
    }
    // Whether every directory the test found missing is missing again.
    bool MissingAsBefore() const
    {
        std::error_code ec;
        return std::none_of(missing.begin(), missing.end(),
                            [&ec](const fs::path& p) { return fs::exists(p, ec); });
    }
    ScratchDir scratch;
    const std::string dir = scratch.path().string();

private:
    void RemoveMissing()
    {
        std::error_code ec;
        fs::remove_all(kDumpDirectory, ec);
        for (const fs::path& p : missing) fs::remove(p, ec);  // innermost first
    }
    const fs::path aside = kDumpDirectory.string() + ".veduz-test-aside";
    bool movedAside = false;
    std::vector<fs::path> missing;
};

TEST_F(MissingDumpDirectoryTest, ParallelBenchmarkGivesEverySequenceItsDumps)
{
    // The sequences are copies of each other and their dumps have the same names, so parallel runs
    // that did not keep apart would overwrite or take each other's dumps.
    const std::string gt = TinyBenchmark(scratch, 4);
    const auto run = RunTool(
        VEDUZ_REPLAY_TOOL,
        {gt, "-o", dir + "/out", "-j", "4", "--dump", "--no-progress", "--library", VEDUZ_LIBRARY},
        dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (int k = 1; k <= 4; ++k) {
        const std::string seq = "S" + std::to_string(k);
        const auto dumps = FilesBelow(dir + "/out/veduz/sequences/" + seq + "/dumps");
        EXPECT_EQ(dumps.size(), 9u) << seq << ": 8 dumps and the index";
    }
    // Four sequences of 8 frames make 32.
    EXPECT_NE(run.out.find("\ndumps     32 frames, in " + dir + "/out/veduz/sequences/"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    EXPECT_TRUE(MissingAsBefore()) << "the runs left the dump directory they made";
}

TEST_F(DumpingReplayTest, BenchmarkSaysWhichSequencesDumpedNothingAndWhy)
{
    // The images are too large for a dump, so each sequence has to explain its missing dumps in
    // the summary.
    const std::string gt = TinyBenchmark(scratch, 2, "1280x720");
    const auto run = RunTool(
        VEDUZ_REPLAY_TOOL,
        {gt, "-o", dir + "/out", "-j", "2", "--dump", "--no-progress", "--library", VEDUZ_LIBRARY},
        dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each sequence must get all three warnings under its own name. 16 errors are two for each of
    // its 8 frames.
    for (const std::string seq : {"S1", "S2"}) {
        for (const std::string warning :
             {"1280x720 frames hold 1382400 bytes of pixels, more than the 921600 a dump can "
              "take; the library will dump no frame\n",
              "the library logged 16 errors, the first: VRL.VeDuz.CMotAlgo: [MotDump      , 424] "
              "memcpy_s img failed eRet[162]\n",
              "no frame was dumped (see its log)\n"}) {
            EXPECT_NE(run.out.find("\nwarning   " + seq + ": " + warning), std::string::npos)
                << run.out;
        }
    }
    EXPECT_NE(run.out.find("\ndumps     0 frames"), std::string::npos) << run.out;
    EXPECT_EQ(DirectoryState(), before);
}

struct StoppedDumpRun {
    const char* name;
    int signal;
    bool undoesItself;  // else the next run undoes what it left
};
VEDUZ_PRINT_CASE_NAME(StoppedDumpRun)

class StoppedDumpRunTest : public DumpingReplayTest,
                           public ::testing::WithParamInterface<StoppedDumpRun> {};

TEST_P(StoppedDumpRunTest, LeavesTheDumpDirectoryAsItFoundItOrTheNextRunDoes)
{
    const StoppedDumpRun& c = GetParam();
    // 60 frames at the tiny sequence's 7 fps: frame 1 has the planted dump's name.
    std::string det;
    // One detection per frame. Sixty frames keep the run busy long enough for a signal to reach it
    // midway.
    for (int f = 1; f <= 60; ++f) det += std::to_string(f) + ",-1,20,51,41,99,0.9,-1,-1,-1\n";
    scratch.Write("seq/det/det.txt", det);
    scratch.Write("seq/seqinfo.ini",
                  "[Sequence]\nname=seq\nframeRate=7\nseqLength=60\nimWidth=320\nimHeight=240\n");
    const std::vector<std::string> args = ReplayArgs({dir + "/seq"}, dir + "/out");
    veduz_tools_test::StartedTool run(VEDUZ_REPLAY_TOOL, args, dir);
    // The process id is part of the folder's name, so this is the journal of this very run.
    const fs::path journal =
        kDumpDirectory / (".veduz-replay-aside-" + std::to_string(run.pid())) / "journal";
    std::error_code ec;
    // Waits up to 10 seconds, 20000 times 500 microseconds. Frame 2 is the one to look for, as the
    // planted dump already has the name of frame 1.
    for (int k = 0; k < 20000 && !fs::exists(kDumpDirectory / DumpName(2), ec); ++k) usleep(500);
    // The journal shows that the run still holds the directory; without it the signal would test
    // nothing.
    ASSERT_TRUE(fs::exists(journal)) << "the run had ended before it was stopped";
    kill(run.pid(), c.signal);
    const auto stopped = run.Wait();
    // The process must end by the signal itself, even when it cleaned up first, so that its caller
    // can see why it stopped.
    EXPECT_EQ(stopped.signal, c.signal) << stopped.err;
    if (c.undoesItself) {
        EXPECT_FALSE(fs::exists(dir + "/out")) << "a stopped run's outputs";
        EXPECT_EQ(DirectoryState(), before);
        EXPECT_EQ(stopped.err, "veduz-replay: interrupted by SIGTERM; nothing was written\n");
        return;
    }
    // Makes sure that the killed run did leave something, or the next run would have nothing to
    // undo.
    EXPECT_NE(DirectoryState(), before);
    // The library's temporary file of a dump the killed run was writing, as
    // a kill in the middle of one leaves it.
    std::ofstream(kDumpDirectory / (MOT_DUMP_TEMPORARY_PREFIX + DumpName(9) + "." +
                                    std::to_string(run.pid()) + ".8" MOT_DUMP_TEMPORARY_SUFFIX))
        << "part of a dump";
    // The same command under a new process id, which has to find and undo the other run's
    // leftovers before it dumps.
    const auto next = RunTool(VEDUZ_REPLAY_TOOL, args, dir);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(DirectoryState(), before) << "the killed run's dumps, or the earlier one lost";
    // Sixty dumps and the index: the killed run's leftovers must not get in among them.
    EXPECT_EQ(FilesBelow(dir + "/out/dumps").size(), 61u);
}

// A process can catch SIGTERM and clean up, but SIGKILL ends it at once, so that case relies on
// the next run.
const StoppedDumpRun kStoppedDumpRuns[] = {
    {"Terminated", SIGTERM, true},
    {"KilledOutright", SIGKILL, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoppedDumpRunTest, ::testing::ValuesIn(kStoppedDumpRuns),
                         veduz_tools_test::CaseName<StoppedDumpRun>);

// Whether pid waits for a flock(2) lock, as /proc/locks lists the waiters
// ("-> FLOCK  ADVISORY  WRITE <pid> ...").
bool WaitsForAFileLock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    // The spaces on both sides keep a process id from matching inside a longer one, as 42 would in
    // 1420.
    const std::string mark = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);) {
        // The arrow marks a process that waits; the holder of the lock is listed without it.
        if (line.find("-> FLOCK") != std::string::npos && line.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

// A run stopped while another holds the dump directory must not go on to
// run the library, whose dumps would land in that run's turn.
TEST_F(DumpingReplayTest, RunStoppedWhileWaitingForItsTurnDumpsNothing)
{
    const int held = open(kDumpDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Takes the lock that the replay needs for its turn, so the run below cannot get past it.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    veduz_tools_test::StartedTool run(VEDUZ_REPLAY_TOOL,
                                      ReplayArgs({kData + "/tiny-seq"}, dir + "/out"), dir);
    // Polls for up to 10 seconds, so that the signal is sent only once the run is known to be
    // waiting.
    for (int k = 0; k < 20000 && !WaitsForAFileLock(run.pid()); ++k) usleep(500);
    ASSERT_TRUE(WaitsForAFileLock(run.pid())) << "the run never waited for its turn";
    kill(run.pid(), SIGTERM);
    const auto stopped = run.Wait();
    // Released only after the run has ended, so it never had the chance to get its turn.
    close(held);
    EXPECT_EQ(stopped.signal, SIGTERM) << stopped.err;
    EXPECT_EQ(stopped.err, "veduz-replay: interrupted by SIGTERM; nothing was written\n");
    EXPECT_EQ(DirectoryState(), before);
    EXPECT_FALSE(fs::exists(dir + "/out")) << "a stopped run's outputs";
}

TEST(DumpToolTest, RejectsAFileOfTheWrongSize)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string bad = scratch.Write("00_1_1.bin", std::string(1000, '\0'));
    const auto run = RunTool(VEDUZ_DUMP_TOOL, {bad}, dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "veduz-dump: " + bad + ": wrong size: 1000 bytes, a dump holds exactly 928900\n");
    // A rejected file must not leave part of a report on the output.
    EXPECT_TRUE(run.out.empty());
}

// The bytes of a base64 text.
std::string FromBase64(const std::string& text)
{
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const std::size_t digit = kDigits.find(c);
        // Stops at the first character that is no digit, such as the '=' padding at the end.
        if (digit == std::string::npos) break;
        // Each digit adds six bits, and a byte is taken as soon as eight are there. For "TW" the
        // digits are 19 and 22, so value is 19 * 64 + 22 = 1238 with 12 bits; shifted right by 4
        // that is 77, the letter M. Older bits fall off the top of the unsigned value, and the
        // mask hides those that are still there.
        value = value << 6 | static_cast<unsigned>(digit);
        bits += 6;
        if (bits < 8) continue;
        bits -= 8;
        bytes += static_cast<char>((value >> bits) & 0xff);
    }
    return bytes;
}

// The RGB pixels of a PNG file's bytes.
std::vector<uint8_t> DecodePng(const std::string& bytes)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    // Data that is no PNG gives an empty result, which cannot equal the pixels of a real image.
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) return {};
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    // A failed read may have filled part of the buffer, so it is emptied rather than returned half
    // decoded.
    if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) rgb.clear();
    return rgb;
}

TEST_F(DumpingReplayTest, ReportShowsEachDumpedFramesImage)
{
    const std::string out = dir + "/out";
    const auto replay =
        RunTool(VEDUZ_REPLAY_TOOL, ReplayArgs({kData + "/tiny-seq"}, out, {"--report"}), dir);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const std::string page = veduz_tools_test::ReadText(out + "/tiny-seq.report.html");
    const std::string open = "<script type=\"application/json\" id=\"veduz-data\">";
    // The page carries its data as JSON in a script element; the text between this tag and the
    // next closing tag is parsed.
    const std::size_t from = page.find(open) + open.size();
    JsonValue data;
    ASSERT_TRUE(
        ParseJson(page.substr(from, page.find("</script>", from) - from), "data", &data).ok());
    const JsonValue& sequence = data.Find("sequences")->items.at(0);
    EXPECT_TRUE(sequence.Find("imagesEmbedded")->boolean);
    const auto& images = sequence.Find("images")->items;
    ASSERT_EQ(images.size(), 8u);
    const std::string prefix = "data:image/png;base64,";
    // Frames count from 1 but the list of images from 0.
    for (int f = 1; f <= 8; ++f) {
        const std::string& url = images[static_cast<std::size_t>(f - 1)].text;
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << "frame " << f;
        DumpRecord record;
        // Reads the dump that the same run put in its output folder, so the report is checked
        // against the run's own files.
        ASSERT_TRUE(ReadDumpFile(out + "/dumps/" + DumpName(f), &record).ok());
        RgbImage expected;
        ASSERT_TRUE(ConvertDumpImage(record, YuvLayout::Nv21, &expected).ok());
        // PNG keeps pixels exactly, so the embedded image has to equal the dump converted as NV21,
        // without boxes drawn on it.
        EXPECT_EQ(DecodePng(FromBase64(url.substr(prefix.size()))), expected.rgb) << "frame " << f;
    }
}

}  // namespace
}  // namespace veduz_tools
