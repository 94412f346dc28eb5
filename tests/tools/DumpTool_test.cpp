// The dump inspector on dumps that the library itself wrote during a
// replay, and on a file that is no dump.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>

#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

const std::string kData = VEDUZ_TOOLS_DATA;

// Where the library writes its dumps, and the tag the replay gives frame f
// of a 7 fps sequence.
const fs::path kDumpDirectory = "/data/vendor/camera/mot/exifData";
// The tag is the frame's time in whole microseconds: frame 1 gives 142857 and so
// "00_1_142857.bin". Multiplying comes before the cast drops the fraction; frame 8 gives 1142857,
// where eight times the truncated tag of frame 1 would give 1142856.
std::string DumpName(int frame)
{
    const auto tag = static_cast<uint64_t>(frame * (1e6 / 7.0));
    return "00_" + std::to_string(frame) + "_" + std::to_string(tag) + ".bin";
}

// Removes the run's dumps afterwards, and the index and the directories too
// when the run created them.
class DumpCleanup {
public:
    DumpCleanup()
    {
        for (fs::path p = kDumpDirectory; p != p.root_path(); p = p.parent_path()) {
            if (!fs::exists(p)) missing.push_back(p);
        }
        for (int f = 1; f <= 8; ++f) fs::remove(kDumpDirectory / DumpName(f));
    }
    ~DumpCleanup()
    {
        std::error_code ec;
        for (int f = 1; f <= 8; ++f) fs::remove(kDumpDirectory / DumpName(f), ec);
        if (missing.empty()) return;
        fs::remove(kDumpDirectory / "test_images.txt", ec);
        for (const fs::path& p : missing) fs::remove(p, ec);  // innermost first
    }

private:
    std::vector<fs::path> missing;
};

TEST(DumpToolTest, ReadsAndDrawsTheLibrarysDumps)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    DumpCleanup cleanup;
    std::error_code ec;
    fs::create_directories(kDumpDirectory, ec);
    if (ec) GTEST_SKIP() << kDumpDirectory << " cannot be created (needs root): " << ec.message();
    const auto replay = RunTool(VEDUZ_REPLAY_TOOL,
                                {kData + "/tiny-seq", "-o", dir + "/out", "--no-progress", "--dump", "--library",
                                 VEDUZ_LIBRARY},
                                dir);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    std::vector<std::string> dumps;
    for (int f = 1; f <= 8; ++f) {
        const std::string dump = (kDumpDirectory / DumpName(f)).string();
        ASSERT_TRUE(fs::exists(dump)) << dump;
        dumps.push_back(dump);
    }

    std::vector<std::string> args = {"--json", "--png", dir + "/png"};
    args.insert(args.end(), dumps.begin(), dumps.end());
    const auto inspect = RunTool(VEDUZ_DUMP_TOOL, args, dir);
    ASSERT_EQ(inspect.exitCode, 0) << inspect.err;
    // Frame 1 as fed: both detections in file order, ids not yet set.
    EXPECT_NE(inspect.out.find("\"frameNumber\": 1, \"frameTag\": 142857, \"frameExtra\": 0, \"width\": 320, "
                               "\"height\": 240, \"input\": [{\"id\": -1, \"left\": 20, \"top\": 51, "
                               "\"right\": 61, \"bottom\": 150, \"conf\": 0.89}, {\"id\": -1, \"left\": 249"),
              std::string::npos)
        << inspect.out;
    EXPECT_NE(inspect.out.find("\"frameNumber\": 8,"), std::string::npos);

    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    const std::string first = dir + "/png/" + DumpName(1).substr(0, DumpName(1).size() - 4) + ".png";
    ASSERT_NE(png_image_begin_read_from_file(&png, first.c_str()), 0) << first;
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 240u);
    png_image_free(&png);
}

TEST(DumpToolTest, RejectsAFileOfTheWrongSize)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string bad = scratch.Write("00_1_1.bin", std::string(1000, '\0'));
    const auto run = RunTool(VEDUZ_DUMP_TOOL, {bad}, dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "veduz-dump: " + bad + ": wrong size: 1000 bytes, a dump holds exactly 928900\n");
    EXPECT_TRUE(run.out.empty());
}

}  // namespace
}  // namespace veduz_tools
