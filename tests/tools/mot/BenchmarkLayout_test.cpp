// Reading a benchmark's seqmap and sequence folders.
#include "mot/BenchmarkLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::ScratchDir;

// A ground-truth folder with the given seqmaps and sequence folders.
void MakeFolder(const ScratchDir& scratch,
                const std::vector<std::pair<std::string, std::string>>& seqmaps,
                const std::vector<std::string>& sequenceDirs)
{
    // The sequence folders get a seqinfo.ini and no gt/gt.txt, so loading has to succeed without
    // the ground-truth file being there.
    for (const auto& seqmap : seqmaps)
        scratch.Write("gt/seqmaps/" + seqmap.first + ".txt", seqmap.second);
    for (const std::string& dir : sequenceDirs)
        scratch.Write("gt/" + dir + "/seqinfo.ini", "[Sequence]\n");
}

TEST(BenchmarkLayoutTest, ReadsTheListedSequencesInOrder)
{
    ScratchDir scratch;
    // S2 is listed before S1, and S3 has a folder but no line, so the result must follow the
    // seqmap and not the directory. The carriage returns, the blank line and the space after S1
    // must leave no trace in the names.
    MakeFolder(scratch, {{"B-train", "name\r\nS2\r\n\r\nS1 \r\n"}},
               {"B-train/S1", "B-train/S2", "B-train/S3"});
    const std::string gt = (scratch.path() / "gt").string();
    EXPECT_TRUE(IsBenchmarkFolder(gt));
    // B-train holds sequence folders but no seqmaps folder, so it does not count as a benchmark
    // folder.
    EXPECT_FALSE(IsBenchmarkFolder((scratch.path() / "gt" / "B-train").string()));
    Benchmark benchmark;
    const Status status = LoadBenchmark(gt, "", "", &benchmark);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(benchmark.name, "B-train");
    ASSERT_EQ(benchmark.sequences.size(), 2u);
    EXPECT_EQ(benchmark.sequences[0].name, "S2");
    EXPECT_EQ(benchmark.sequences[1].name, "S1");
    // The path is built from the sequence's place, not looked up: no such file was written.
    EXPECT_EQ(GroundTruthOf(benchmark.sequences[1]), gt + "/B-train/S1/gt/gt.txt");
}

TEST(BenchmarkLayoutTest, ChoosesTheNamedOrHintedSeqmapAmongSeveral)
{
    ScratchDir scratch;
    MakeFolder(scratch, {{"A-train", "name\nX\n"}, {"B-train", "name\nY\n"}},
               {"A-train/X", "B-train/Y"});
    const std::string gt = (scratch.path() / "gt").string();
    Benchmark benchmark;
    // The second argument names a seqmap and the third is a hint. With both given, the named
    // B-train wins over the hinted A-train.
    ASSERT_TRUE(LoadBenchmark(gt, "B-train", "A-train", &benchmark).ok());
    EXPECT_EQ(benchmark.sequences[0].name, "Y");
    // The same object is loaded again and its first sequence is now X, so a load replaces the
    // earlier sequences rather than adding to them.
    ASSERT_TRUE(LoadBenchmark(gt, "", "A-train", &benchmark).ok());
    EXPECT_EQ(benchmark.sequences[0].name, "X");
    // The hint CEM matches neither seqmap and no name is given, so loading fails and the message
    // lists the choices.
    const Status ambiguous = LoadBenchmark(gt, "", "CEM", &benchmark);
    ASSERT_FALSE(ambiguous.ok());
    EXPECT_NE(ambiguous.message().find("choose one with --benchmark: A-train, B-train"),
              std::string::npos)
        << ambiguous.message();
}

// Seqmaps as the official evaluator reads them: the first line is the
// header whatever it holds; a byte-order mark and further columns do not
// change the names.
struct SeqmapCase {
    const char* name;
    const char* seqmap;
    std::vector<std::string> sequences;
    // Set in the rows whose first line is S1, a name that also has a folder; the other rows start
    // with a word that has none.
    bool warned;
};
VEDUZ_PRINT_CASE_NAME(SeqmapCase)

class SeqmapReadingTest : public ::testing::TestWithParam<SeqmapCase> {};

TEST_P(SeqmapReadingTest, ListsTheSequencesTheOfficialEvaluatorScores)
{
    ScratchDir scratch;
    MakeFolder(scratch, {{"B-train", GetParam().seqmap}}, {"B-train/S1", "B-train/S2"});
    Benchmark benchmark;
    const Status status = LoadBenchmark((scratch.path() / "gt").string(), "", "", &benchmark);
    ASSERT_TRUE(status.ok()) << status.message();
    std::vector<std::string> names;
    for (const BenchmarkSequence& s : benchmark.sequences) names.push_back(s.name);
    EXPECT_EQ(names, GetParam().sequences);
    ASSERT_EQ(benchmark.warnings.size(), GetParam().warned ? 1u : 0u);
    if (GetParam().warned) {
        EXPECT_NE(benchmark.warnings[0].find("B-train.txt:1: 'S1' is read as the header"),
                  std::string::npos)
            << benchmark.warnings[0];
    }
}

// A hex escape takes in as many hex digits as follow it. After \xBF come n and S, which are none,
// but text starting with a digit or with a to f would need a separate literal. In the row "S1,
// day" the name ends at the comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeqmapReadingTest,
    ::testing::Values(
        SeqmapCase{"WithoutHeader", "S1\nS2\n", {"S2"}, true},
        SeqmapCase{"ByteOrderMark", "\xEF\xBB\xBFname\nS1\nS2\n", {"S1", "S2"}, false},
        SeqmapCase{"ByteOrderMarkWithoutHeader", "\xEF\xBB\xBFS1\nS2\n", {"S2"}, true},
        SeqmapCase{"FurtherColumns", "name,comment\nS2,night\nS1, day\n", {"S2", "S1"}, false},
        SeqmapCase{"OtherHeader", "sequence\nS1\n", {"S1"}, false}),
    veduz_tools_test::CaseName<SeqmapCase>);

TEST(BenchmarkLayoutTest, SelectsTheNamedSequencesOfTheSeqmap)
{
    ScratchDir scratch;
    MakeFolder(scratch, {{"B-train", "name\nS1\nS2\n"}}, {"B-train/S1", "B-train/S2"});
    Benchmark benchmark;
    ASSERT_TRUE(LoadBenchmark((scratch.path() / "gt").string(), "", "", &benchmark).ok());
    ASSERT_TRUE(SelectSequences({"S2"}, &benchmark).ok());
    ASSERT_EQ(benchmark.sequences.size(), 1u);
    EXPECT_EQ(benchmark.sequences[0].name, "S2");
    // The seqmap lists S1, but the selection above took it out of the benchmark, so a later
    // selection can choose only from what is left.
    const Status unknown = SelectSequences({"S1"}, &benchmark);
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(unknown.message().find("B-train.txt: does not list sequence 'S1'"), std::string::npos)
        << unknown.message();
}

struct BadSeqmap {
    const char* name;
    const char* seqmap;
    const char* error;
};
VEDUZ_PRINT_CASE_NAME(BadSeqmap)

class BenchmarkLayoutRejectTest : public ::testing::TestWithParam<BadSeqmap> {};

TEST_P(BenchmarkLayoutRejectTest, FailsNamingTheSeqmapLine)
{
    ScratchDir scratch;
    MakeFolder(scratch, {{"B-train", GetParam().seqmap}}, {"B-train/S1", "B-train/S2"});
    Benchmark benchmark;
    const Status status = LoadBenchmark((scratch.path() / "gt").string(), "", "", &benchmark);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(GetParam().error), std::string::npos) << status.message();
}

const BadSeqmap kBadSeqmaps[] = {
    {"MissingSequence", "name\nS1\nS9\n", "seqmaps/B-train.txt:3: sequence 'S9' has no folder"},
    {"ListedTwice", "name\nS1\nS2\nS1\n",
     "seqmaps/B-train.txt:4: sequence 'S1' is listed twice (also line 2)"},
    {"PathInName", "name\n../B-train/S1\n",
     "seqmaps/B-train.txt:2: bad sequence name '../B-train/S1'"},
    {"HiddenName", "name\n.S1\n", "bad sequence name '.S1'"},
    {"Empty", "name\n", "seqmaps/B-train.txt: lists no sequence"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BenchmarkLayoutRejectTest, ::testing::ValuesIn(kBadSeqmaps),
                         veduz_tools_test::CaseName<BadSeqmap>);

TEST(BenchmarkLayoutTest, UnknownBenchmarkNameFailsNamingItsSeqmap)
{
    ScratchDir scratch;
    MakeFolder(scratch, {{"B-train", "name\nS1\n"}}, {"B-train/S1"});
    Benchmark benchmark;
    // The given name decides which file is opened, and the lone B-train seqmap is not taken in its
    // place.
    const Status status = LoadBenchmark((scratch.path() / "gt").string(), "C-test", "", &benchmark);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("seqmaps/C-test.txt: cannot open"), std::string::npos)
        << status.message();
}

}  // namespace
}  // namespace veduz_tools
