// The replay tool end to end through the built libVeDuz.so: the built-in
// scene, a tiny committed sequence, the debug switches.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "ToolRunner.h"
#include "ToolTestFiles.h"
#include "mot/MotFormat.h"
#include "replay/ScoreMode.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::ReadText;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

const std::string kData = VEDUZ_TOOLS_DATA;

// Reads a file with the tool's own reader. A parse error is reported with EXPECT because ASSERT
// cannot be used in a function that returns a value. The caller then goes on with whatever rows
// were read, so callers for whom an empty list would make their loops pass unseen assert that it
// is not empty.
std::vector<MotRow> ReadRows(const std::string& path, MotFileKind kind)
{
    std::vector<MotRow> rows;
    const Status status = ReadMotFile(path, MotReadOptions{kind, false, 0}, &rows);
    EXPECT_TRUE(status.ok()) << status.message();
    return rows;
}

// Without an input the tool replays its built-in scene. The scene's ground truth is written too,
// so the test can score the result files again in its own process and compare the rows with those
// the tool printed. This catches results that lose precision or rows on their way to disk.
TEST(ReplayEndToEndTest, BuiltInSceneWritesResultsThatScoreAsPrinted)
{
    ScratchDir scratch;
    const std::string out = (scratch.path() / "out").string();
    const auto run = RunTool(
        VEDUZ_REPLAY_TOOL,
        {"-o", out, "--write-scene", out + "/scene", "--no-progress", "--library", VEDUZ_LIBRARY},
        scratch.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Standard error must stay empty on a good run; --no-progress keeps the progress display away.
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_NE(run.out.find("sequence  veduz-synthetic: 300 frames, 640x480, 25 fps"),
              std::string::npos);
    EXPECT_NE(run.out.find("MotAlgoProcess per frame: median "), std::string::npos);
    EXPECT_NE(run.out.find("timeline  " + out + "/veduz-synthetic.timeline.svg"),
              std::string::npos);

    const char* const classes[] = {"human", "cat", "dog"};
    // Class labels start at 1 and the array at 0, hence label - 1: label 2 reads classes[1],
    // "cat".
    for (int label = 1; label <= 3; ++label) {
        const std::string results = out + "/" + classes[label - 1] + "/veduz-synthetic.txt";
        const std::vector<MotRow> rows = ReadRows(results, MotFileKind::Results);
        ASSERT_FALSE(rows.empty()) << results;
        for (const MotRow& row : rows) {
            ASSERT_GT(row.id, 0) << results << ":" << row.line;
            ASSERT_TRUE(row.box.left >= 0 && row.box.width > 0 && row.box.height > 0)
                << results << ":" << row.line;
        }
        // The files read back score exactly as the run printed.
        ScoreRequest request;
        // The labels layout has a class in each ground-truth row. The label picks the rows of one
        // class, so the cats' results are not scored against people.
        request.resultPath = results;
        request.gtPath = out + "/scene/gt/gt.txt";
        request.seqInfoPath = out + "/scene/seqinfo.ini";
        request.format = GroundTruthFormat::Labels;
        request.label = label;
        ScoreOutcome outcome;
        ASSERT_TRUE(ScoreResultFile(request, &outcome).ok());
        const std::string table =
            FormatMetricsTable({{classes[label - 1], outcome.scored.metrics}});
        // Drops the header, up to and including the first newline, and keeps the class's row with
        // its own newline. The row must then occur in the output with the same padding and digits.
        const std::string row = table.substr(table.find('\n') + 1);
        EXPECT_NE(run.out.find(row), std::string::npos) << "expected row:\n"
                                                        << row << "in:\n"
                                                        << run.out;
    }
    EXPECT_NE(run.out.find("\nall "), std::string::npos);
    const std::string svg = ReadText(out + "/veduz-synthetic.timeline.svg");
    EXPECT_NE(svg.find("<title>cat "), std::string::npos);
    // The closing tag and its newline are seven characters; a file cut short would not end with
    // them.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// Detection boxes of each frame, as host corners.
std::vector<std::set<std::vector<int>>> DetectionBoxes(const std::string& path, int frames)
{
    // Frames count from 1, so there is one slot more than frames and slot 0 stays empty. The file
    // must hold no frame above frames, since the index is not checked.
    std::vector<std::set<std::vector<int>>> boxes(static_cast<std::size_t>(frames + 1));
    for (const MotRow& row : ReadRows(path, MotFileKind::Detections)) {
        // Left, top, width and height are each cut to whole numbers before they are added. Left
        // 10.6 with width 5.6 gives corners 10 and 15, not 16. The test below forms its boxes the
        // same way, which the exact comparison needs.
        const int l = static_cast<int>(row.box.left), t = static_cast<int>(row.box.top);
        boxes[static_cast<std::size_t>(row.frame)].insert(
            {l, t, l + static_cast<int>(row.box.width), t + static_cast<int>(row.box.height)});
    }
    return boxes;
}

TEST(ReplayEndToEndTest, SequenceDirectoryTracksWithTheMatchedDetectionsBoxes)
{
    ScratchDir scratch;
    const std::string out = (scratch.path() / "out").string();
    const auto run =
        RunTool(VEDUZ_REPLAY_TOOL,
                {kData + "/tiny-seq", "-o", out, "--no-progress", "--library", VEDUZ_LIBRARY},
                scratch.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("sequence  tiny-seq: 8 frames, 320x240, 7 fps"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("metrics against " + kData + "/tiny-seq/gt/gt.txt ground truth (mot15"),
              std::string::npos)
        << run.out;
    // A class without detections gets no folder, rather than a folder with an empty file.
    EXPECT_FALSE(fs::exists(out + "/cat")) << "no cat detections, so no cat results";

    const auto detections = DetectionBoxes(kData + "/tiny-seq/det/det.txt", 8);
    const std::vector<MotRow> rows = ReadRows(out + "/human/tiny-seq.txt", MotFileKind::Results);
    ASSERT_FALSE(rows.empty());
    std::set<int> ids;
    for (const MotRow& row : rows) {
        const int l = static_cast<int>(row.box.left), t = static_cast<int>(row.box.top);
        const std::vector<int> box = {l, t, l + static_cast<int>(row.box.width),
                                      t + static_cast<int>(row.box.height)};
        // Each result box must be one of the detections of its own frame: the tracker may choose
        // among them but not shift or predict a box. The set holds a repeated detection once, so
        // the count is 0 or 1.
        EXPECT_EQ(detections[static_cast<std::size_t>(row.frame)].count(box), 1u)
            << "line " << row.line << " is no detection of frame " << row.frame;
        ids.insert(row.id);
    }
    const std::string svg = ReadText(out + "/tiny-seq.timeline.svg");
    // The colon ends the id, so "human 1:" is not found in the title of track 12.
    for (int id : ids)
        EXPECT_NE(svg.find("<title>human " + std::to_string(id) + ":"), std::string::npos);
}

TEST(ReplayEndToEndTest, DebugSwitchesSendTheLogAndTraceToFiles)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const auto run = RunTool(VEDUZ_REPLAY_TOOL,
                             {kData + "/tiny-seq", "-o", dir + "/out", "--no-progress",
                              "--debuglog", "--time", "--systrace", "--log", dir + "/run.log",
                              "--trace", dir + "/run.trace", "--library", VEDUZ_LIBRARY},
                             dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The library's tag in the tool's output would mean that its log had mixed with the summary.
    EXPECT_EQ(run.out.find("VRL.VeDuz"), std::string::npos)
        << "library log reached standard output";
    EXPECT_TRUE(run.err.empty()) << run.err;
    const std::string log = ReadText(dir + "/run.log");
    EXPECT_NE(log.find(" D VRL.VeDuz.MOTInterface: [MotAlgoInit  ,  39] enter"), std::string::npos)
        << log;
    const std::string trace = ReadText(dir + "/run.trace");
    // rfind with position 0 tests for a prefix without searching the rest of the file.
    EXPECT_EQ(trace.rfind("# tracer: nop", 0), 0u);
    // A begin mark ends with the name of the traced call, while an end mark carries none, so the
    // two are looked for in different ways.
    EXPECT_NE(trace.find("|MotAlgoProcess\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("tracing_mark_write: E|"), std::string::npos);
}

// Size of a PNG file; 0 x 0 when it is none.
std::pair<unsigned, unsigned> PngSize(const std::string& path)
{
    png_image png;
    // libpng's simplified API needs the structure cleared and its version set before the first
    // call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {0, 0};
    const std::pair<unsigned, unsigned> size(png.width, png.height);
    // Only the header has been read, so libpng's state must be released by hand. The size is
    // copied first.
    png_image_free(&png);
    return size;
}

// A track per pair of frames, each at a new place: more lanes than a
// picture can show.
std::string ManyShortTracks(int tracks)
{
    std::string text;
    for (int k = 0; k < tracks; ++k) {
        // Track k lives in frames 2k+1 and 2k+2: k = 1 gives frames 3 and 4 with its box at 37,53.
        // Left stays below 600 and top below 400, so a box of 30x60 fits in the 640x480 image the
        // test names.
        for (int frame = 2 * k + 1; frame <= 2 * k + 2; ++frame) {
            text += std::to_string(frame) + ",-1," + std::to_string(k * 37 % 600) + "," +
                    std::to_string(k * 53 % 400) + ",30,60,0.9\n";
        }
    }
    return text;
}

TEST(ReplayEndToEndTest, TimelinesOpenInARealSvgRenderer)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string many = scratch.Write("many.txt", ManyShortTracks(1300));
    // An empty input stands for the built-in scene. 1300 tracks make the second timeline far
    // taller, but its height must still stay within the bound.
    const struct {
        std::vector<std::string> input;
        std::string svg;
        unsigned maxHeight;
    } kRuns[] = {
        {{}, "veduz-synthetic.timeline.svg", 1000},
        {{many, "--size", "640x480"}, "many.timeline.svg", 16384},
    };
    for (const auto& c : kRuns) {
        std::vector<std::string> args = {"-o", dir + "/out", "--no-progress", "--library",
                                         VEDUZ_LIBRARY};
        args.insert(args.end(), c.input.begin(), c.input.end());
        const auto run = RunTool(VEDUZ_REPLAY_TOOL, args, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string png = dir + "/" + c.svg + ".png";
        // Needs rsvg-convert on the path. A strict parser of its own refuses malformed markup that
        // a search for text would miss.
        const auto render = RunTool("rsvg-convert", {"-o", png, dir + "/out/" + c.svg}, dir);
        ASSERT_EQ(render.exitCode, 0)
            << "rsvg-convert (Debian's librsvg2-bin) refused " << c.svg << ": " << render.err;
        const auto size = PngSize(png);
        // The width is fixed whatever the number of tracks; only the height may grow. An
        // unreadable PNG comes back as 0 x 0 and fails here.
        EXPECT_EQ(size.first, 1030u) << c.svg;
        EXPECT_GT(size.second, 100u) << c.svg;
        EXPECT_LE(size.second, c.maxHeight) << c.svg;
    }
}

}  // namespace
}  // namespace veduz_tools
