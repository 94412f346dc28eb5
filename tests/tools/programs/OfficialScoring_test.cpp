// veduz-replay scoring as the official MOTChallenge evaluator is run: its own
// result files written byte for byte as it writes them, every tracker of a
// trackers/<benchmark> folder, a subset of the seqmap, another threshold.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReplayRun.h"
#include "SyntheticBenchmarks.h"
#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::ReadText;
using veduz_tools_test::Replay;
using veduz_tools_test::ScratchDir;

// The tests read this tree in place unless a --score run is to write the official files. Those
// land in the tracker's own folder, so such tests score the copy CopyMotData makes and leave the
// shared data unchanged.
const std::string kData = VEDUZ_MOT_DATA;
// The recorded files to compare with, one folder per scored tracker: mot15-cem and synthetic-2.
const std::string kOfficialFiles = std::string(VEDUZ_TEST_DATA) + "/eval/trackeval-files";

// The public MOT15 data in the scratch folder, so that files can be written into its tracker
// folders.
std::string CopyMotData(const ScratchDir& scratch)
{
    // The copy keeps the layout below the data root, so gt/ and trackers/ stand side by side in
    // mot/. The scratch object must outlive every use of the returned path.
    const std::string dir = scratch.path().string();
    fs::copy(kData, dir + "/mot", fs::copy_options::recursive);
    return dir + "/mot";
}

// Compares the two files for one class, pedestrian, byte for byte. Line ends, column order and the
// last digit of each figure therefore count, and a harmless-looking change of number formatting
// fails here. EXPECT rather than ASSERT lets the second file be compared when the first one
// differs.
void ExpectOfficialFiles(const std::string& folder, const std::string& expected)
{
    for (const std::string file : {"pedestrian_summary.txt", "pedestrian_detailed.csv"}) {
        EXPECT_EQ(ReadText(folder + "/" + file), ReadText(expected + "/" + file)) << file;
    }
}

// The files the official evaluator wrote for CEM on MOT15-train, and for a
// synthetic MOT20 benchmark with two sequences it leaves without figures
// (no ground truth scored), at threshold 0.3.
TEST(OfficialScoringTest, OfficialFilesAreWrittenAsTheOfficialEvaluatorWritesThem)
{
    ScratchDir scratch;
    const std::string mot = CopyMotData(scratch);
    // No output path is given: the official files are expected beside the tracker's data/ folder.
    const auto run = Replay(
        {"--score", mot + "/trackers/MOT15-train/CEM", mot + "/gt", "--trackeval-files"}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectOfficialFiles(mot + "/trackers/MOT15-train/CEM", kOfficialFiles + "/mot15-cem");

    // The recorded files belong to this one generated benchmark. The two asserts below stop the
    // test when the generator gives another benchmark or threshold, before a long file difference
    // hides the cause.
    const auto b = veduz_tools_test::MakeSyntheticBenchmark(2);
    ASSERT_EQ(b.benchmark, "MOT20");
    ASSERT_EQ(b.threshold, 0.3);
    // The files bring their own relative paths, which have to include gt/ and
    // trackers/MOT20-train/T for the run below.
    for (const auto& f : b.files) scratch.Write("synthetic/" + f.path, f.text);
    const std::string synthetic = scratch.path().string() + "/synthetic";
    const auto scored = Replay({"--score", synthetic + "/trackers/MOT20-train/T", synthetic + "/gt",
                                "--threshold", "0.3", "--trackeval-files"},
                               scratch);
    ASSERT_EQ(scored.exitCode, 0) << scored.err;
    ExpectOfficialFiles(synthetic + "/trackers/MOT20-train/T", kOfficialFiles + "/synthetic-2");
}

TEST(OfficialScoringTest, ScoresEveryTrackerOfATrackersFolderEachInItsOwnTable)
{
    ScratchDir scratch;
    const std::string mot = CopyMotData(scratch);
    const std::string trackers = mot + "/trackers/MOT15-train";
    // The second tracker is a plain copy of CEM, so both must get the same figures. It is made
    // after CEM but sorts before it, so the order check further down tells the order of names from
    // the order in which the folders were made.
    fs::copy(trackers + "/CEM", trackers + "/Again", fs::copy_options::recursive);
    // An empty folder is no tracker: it must neither appear in the output nor be counted, hence
    // "holds 2 trackers" in the error below.
    fs::create_directories(trackers + "/not-a-tracker");
    const auto run = Replay({"--score", trackers, mot + "/gt", "--trackeval-files"}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto again = run.out.find("metrics of Again on MOT15-train");
    const auto cem = run.out.find("metrics of CEM on MOT15-train");
    ASSERT_NE(again, std::string::npos) << run.out;
    ASSERT_NE(cem, std::string::npos) << run.out;
    EXPECT_LT(again, cem);
    EXPECT_EQ(run.out.find("not-a-tracker"), std::string::npos);
    // One recorded folder serves both trackers, so the official files must not carry the tracker's
    // name.
    ExpectOfficialFiles(trackers + "/Again", kOfficialFiles + "/mot15-cem");
    ExpectOfficialFiles(trackers + "/CEM", kOfficialFiles + "/mot15-cem");

    // One JSON holds one tracker's figures.
    const auto json =
        Replay({"--score", trackers, mot + "/gt", "--json", mot + "/r.json"}, scratch);
    // The option pair is valid for a folder with one tracker. What is wrong shows only once the
    // folder has been listed, so this is a failed run (1), not a refused command line (2).
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.err.find(trackers + ": holds 2 trackers: --json and --csv hold one tracker's "
                                       "figures"),
              std::string::npos)
        << json.err;
    // The refusal must come before anything is written, so that no JSON with the figures of just
    // one tracker is left.
    EXPECT_FALSE(fs::exists(mot + "/r.json"));
}

TEST(OfficialScoringTest, SequencesOptionScoresAPartOfTheSeqmap)
{
    ScratchDir scratch;
    const std::string gt = kData + "/gt";
    const std::string cem = kData + "/trackers/MOT15-train/CEM";
    const auto part = Replay({"--score", cem, gt, "--sequences", "TUD-Stadtmitte"}, scratch);
    ASSERT_EQ(part.exitCode, 0) << part.err;
    // The sequence left out must not appear anywhere in the output, not even in a message about
    // skipping it.
    EXPECT_EQ(part.out.find("TUD-Campus"), std::string::npos) << part.out;
    // The leading newline ties the match to the start of a row. With one sequence selected,
    // COMBINED covers TUD-Stadtmitte alone.
    EXPECT_NE(part.out.find("\nCOMBINED        39.785  39.227  40.884  56.401"), std::string::npos)
        << part.out;
    // One known and one unknown name: the run must fail as a whole instead of scoring the known
    // one. The message names the seqmap, where the maintainer of a benchmark would look.
    const auto unknown = Replay({"--score", cem, gt, "--sequences", "TUD-Campus,Nowhere"}, scratch);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("MOT15-train.txt: does not list sequence 'Nowhere'"),
              std::string::npos)
        << unknown.err;
    // Here the option even names the right sequence. It is still refused with exit code 2, because
    // a single result file has no seqmap to take a part of.
    const auto alone = Replay({"--score", cem + "/data/TUD-Campus.txt",
                               gt + "/MOT15-train/TUD-Campus", "--sequences", "TUD-Campus"},
                              scratch);
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("option --sequences does not apply to --score of a result file"),
              std::string::npos)
        << alone.err;
}

// The official evaluator on CEM / TUD-Campus with THRESHOLD 0.3: CLR_TP 221,
// IDSW 7, MOTA 0.5933147632311978, IDF1 0.5714285714285714; HOTA does not
// change.
TEST(OfficialScoringTest, BenchmarkReplayOfPartOfASeqmapWritesTheOfficialFilesOfItsTracker)
{
    ScratchDir scratch;
    const std::string out = scratch.path().string() + "/runs";
    // A benchmark replay writes below a folder named by --tracker: results in runs/mine/data, the
    // official files in runs/mine itself.
    const auto run =
        Replay({kData + "/gt", "--benchmark", "MOT15-train", "--sequences", "TUD-Campus", "-o", out,
                "--tracker", "mine", "--trackeval-files", "-j", "1"},
               scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("MOT15-train: 1 sequence replayed"), std::string::npos) << run.out;
    // A missing result file shows that the other sequence was not replayed at all, rather than
    // replayed and left out of the table.
    EXPECT_FALSE(fs::exists(out + "/mine/data/TUD-Stadtmitte.txt"));
    const std::string detailed = ReadText(out + "/mine/pedestrian_detailed.csv");
    EXPECT_EQ(detailed.find("TUD-Stadtmitte"), std::string::npos);
    // The detailed CSV ends its lines with CR LF, as the recorded files do, so a row is found by
    // the line end before it and the comma after its name.
    EXPECT_NE(detailed.find("\r\nTUD-Campus,"), std::string::npos) << detailed;
    EXPECT_NE(ReadText(out + "/mine/pedestrian_summary.txt").find("HOTA DetA AssA"),
              std::string::npos);
}

TEST(OfficialScoringTest, ThresholdMovesClearAndIdentityNotHota)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    // HOTA averages over its own range of overlap thresholds, so --threshold must leave it alone
    // while MOTA and IDF1 move.
    const auto run = Replay(
        {"--score", kData + "/trackers/MOT15-train/CEM/data/TUD-Campus.txt",
         kData + "/gt/MOT15-train/TUD-Campus", "--threshold", "0.3", "--json", dir + "/r.json"},
        scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("IoU >= 0.3)"), std::string::npos) << run.out;
    const std::string json = ReadText(dir + "/r.json");
    EXPECT_NE(json.find("\"threshold\": 0.3,"), std::string::npos);
    // The JSON holds percentages: the official 0.5933147632311978 appears as 59.33147632311978.
    // All digits are compared, so rounding before writing would fail.
    EXPECT_NE(json.find("\"MOTA\": 59.33147632311978"), std::string::npos) << json;
    EXPECT_NE(json.find("\"IDF1\": 57.14285714285714"), std::string::npos) << json;
    EXPECT_NE(json.find("\"HOTA\": 39.13974378451139"), std::string::npos) << json;
    // An overlap ratio cannot exceed 1, so 1.5 is refused as a bad command line.
    const auto bad = Replay({"--threshold", "1.5"}, scratch);
    EXPECT_EQ(bad.exitCode, 2);
}

TEST(OfficialScoringTest, OfficialFilesGoToTheTrackerFolderOfAResultFileOrTheReplaysOutput)
{
    ScratchDir scratch;
    const std::string mot = CopyMotData(scratch);
    // The given file lies in CEM/data, and the official files go one level up, to CEM, just where
    // scoring the whole tracker folder puts them.
    const auto one = Replay({"--score", mot + "/trackers/MOT15-train/CEM/data/TUD-Campus.txt",
                             mot + "/gt/MOT15-train/TUD-Campus", "--trackeval-files"},
                            scratch);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const std::string detailed =
        ReadText(mot + "/trackers/MOT15-train/CEM/pedestrian_detailed.csv");
    EXPECT_NE(detailed.find("\r\nTUD-Campus,0.549351167667314,"), std::string::npos) << detailed;
    // COMBINED repeats the sequence's first figure because a single sequence was scored.
    EXPECT_NE(detailed.find("\r\nCOMBINED,0.549351167667314,"), std::string::npos);

    const std::string dir = scratch.path().string();
    // A replay of one sequence has no tracker folder, so the files go straight into the -o folder.
    const auto replay = Replay(
        {mot + "/gt/MOT15-train/TUD-Campus", "-o", dir + "/out", "--trackeval-files"}, scratch);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_TRUE(fs::exists(dir + "/out/pedestrian_summary.txt"));
    EXPECT_NE(ReadText(dir + "/out/pedestrian_detailed.csv").find("\r\nTUD-Campus,"),
              std::string::npos);

    // x.json is never made. The message must be about the option pair, so options have to be
    // checked before the file is opened.
    const auto combine = Replay({"--combine", dir + "/x.json", "--trackeval-files"}, scratch);
    EXPECT_EQ(combine.exitCode, 2);
    EXPECT_NE(combine.err.find("option --trackeval-files does not apply to --combine"),
              std::string::npos)
        << combine.err;
}

}  // namespace
}  // namespace veduz_tools
