// A run's outputs: paths that name the same output file, however they are
// written; runs that write the same outputs at once.
#include "RunOutputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "AtomicFile.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::ReadText;
using veduz_tools_test::ScratchDir;

// Two spellings of a path and whether they lead to one file. Relative paths are taken from the
// directory the test runs in.
struct PathPair {
    const char* name;
    const char* a;
    const char* b;
    bool same;
};
VEDUZ_PRINT_CASE_NAME(PathPair)

class SameFileTest : public ::testing::TestWithParam<PathPair> {};

// Each pair is compared in both orders, because the answer must not depend on which path comes
// first.
TEST_P(SameFileTest, ComparesWhereThePathsLead)
{
    const PathPair& c = GetParam();
    EXPECT_EQ(RunOutputs::SameFile(c.a, c.b), c.same);
    EXPECT_EQ(RunOutputs::SameFile(c.b, c.a), c.same);
}

// None of these files exists: outputs are compared before they are made.
const PathPair kPairs[] = {
    {"RelativeAndDotted", "veduz-missing.json", "./veduz-missing.json", true},
    {"ThroughAParentStep", "veduz-missing-a/../veduz-missing.json", "veduz-missing.json", true},
    {"AbsoluteAndDotted", "/tmp/veduz-missing.json", "/tmp/./veduz-missing.json", true},
    {"DifferentNames", "veduz-missing.json", "veduz-missing.csv", false},
    {"DifferentFolders", "/tmp/a/veduz-missing.json", "/tmp/b/veduz-missing.json", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SameFileTest, ::testing::ValuesIn(kPairs),
                         veduz_tools_test::CaseName<PathPair>);

// Every regular file below root, relative to it, with its content.
std::map<std::string, std::string> FilesBelow(const fs::path& root)
{
    // root must exist, or the iterator throws.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Directories are passed over, so an empty folder left by a run does not count, while a
        // leftover temporary file does and makes the comparison fail.
        if (!entry.is_regular_file()) continue;
        files[fs::relative(entry.path(), root).string()] = ReadText(entry.path().string());
    }
    return files;
}

// One step of one of two runs: 0 is the first run, 1 the second.
struct Step {
    int run;
    // Write makes the directory and both files, Commit publishes them and Fail abandons them. The
    // steps of the two runs can be mixed in any order, since both live in this one process.
    enum { Write, Commit, Fail } what;
};

// An order of steps for two runs that share one output folder, with the run whose files must
// remain.
struct Interleaving {
    const char* name;
    std::vector<Step> steps;
    const char* winner;  // whose files the folder ends with; nullptr for none
};
VEDUZ_PRINT_CASE_NAME(Interleaving)

class InterleavedRunsTest : public ::testing::TestWithParam<Interleaving> {};

// Each run writes a result through a file writer and a log as the library
// does, by the name it was given.
TEST_P(InterleavedRunsTest, FolderEndsWithTheFilesOfTheLastCommittedRun)
{
    const Interleaving& c = GetParam();
    ScratchDir scratch;
    const fs::path out = scratch.path() / "out";
    const std::string result = (out / "human" / "s.txt").string();
    const std::string log = (out / "s.log").string();
    // Indexed by run number. The winner strings in the table must match these, as the expected
    // contents are built from them.
    const char* const texts[] = {"first", "second"};
    // Declared after scratch and so destroyed before it, while the directory is still there.
    RunOutputs runs[2];
    for (const Step& step : c.steps) {
        RunOutputs& run = runs[step.run];
        if (step.what == Step::Write) {
            // The second run to write finds the directory already made, and this must succeed all
            // the same.
            ASSERT_TRUE(run.CreateDirectory(out.string()).ok());
            // Passing the run ties the file to that run's Commit or Abandon; BothFail relies on
            // this to end with an empty folder.
            ASSERT_TRUE(WriteTextFile(result, texts[step.run], &run).ok());
            std::string partial;
            ASSERT_TRUE(run.Begin(log, &partial).ok());
            // Writes to the path Begin handed out, not to log itself. The unnamed stream closes at
            // the end of the statement, so the text is on disk before the next step.
            std::ofstream(partial, std::ios::binary) << texts[step.run] << " log";
        } else if (step.what == Step::Commit) {
            const Status committed = run.Commit();
            EXPECT_TRUE(committed.ok()) << committed.message();
        } else {
            run.Abandon();
        }
    }
    // Stays empty when there is no winner. Comparing whole maps also catches a mix of the two
    // runs, such as the result of one beside the log of the other.
    std::map<std::string, std::string> expected;
    if (c.winner != nullptr) {
        expected = {{"human/s.txt", c.winner}, {"s.log", std::string(c.winner) + " log"}};
    }
    EXPECT_EQ(FilesBelow(out), expected);
}

// The last commit decides, not the order of starting: in LaterStarterCommitsFirst run 1 commits,
// then run 0 replaces both files, which leaves "first". In FailureAfterTheOtherCommitted the
// abandoning run must leave alone the files already published under the same names.
const Interleaving kInterleavings[] = {
    {"LastCommitWins",
     {{0, Step::Write}, {1, Step::Write}, {0, Step::Commit}, {1, Step::Commit}},
     "second"},
    {"LaterStarterCommitsFirst",
     {{0, Step::Write}, {1, Step::Write}, {1, Step::Commit}, {0, Step::Commit}},
     "first"},
    {"FailureBeforeTheOtherCommits",
     {{0, Step::Write}, {1, Step::Write}, {1, Step::Fail}, {0, Step::Commit}},
     "first"},
    {"FailureAfterTheOtherCommitted",
     {{0, Step::Write}, {1, Step::Write}, {0, Step::Commit}, {1, Step::Fail}},
     "first"},
    {"FailureOfTheFirstToStart",
     {{0, Step::Write}, {1, Step::Write}, {0, Step::Fail}, {1, Step::Commit}},
     "second"},
    {"BothFail", {{0, Step::Write}, {1, Step::Write}, {0, Step::Fail}, {1, Step::Fail}}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, InterleavedRunsTest, ::testing::ValuesIn(kInterleavings),
                         veduz_tools_test::CaseName<Interleaving>);

// Two writers hold the same path open together. With a shared temporary file, the texts would mix
// or one writer's cleanup would take away the other's file.
TEST(AtomicFileTest, WritersOfOnePathAtOnceNeverShareATemporaryFile)
{
    for (const bool dropFirst : {true, false}) {
        SCOPED_TRACE(dropFirst ? "dropped before the commit" : "dropped after the commit");
        ScratchDir scratch;
        const std::string path = (scratch.path() / "r.json").string();
        AtomicFile kept;
        // Held by pointer so that the test chooses when its destructor runs, before or after the
        // other writer's commit.
        auto dropped = std::make_unique<AtomicFile>();  // a writer that fails
        ASSERT_TRUE(kept.Open(path).ok());
        ASSERT_TRUE(dropped->Open(path).ok());
        std::fputs("kept", kept.stream());
        std::fputs("dropped", dropped->stream());
        if (dropFirst) dropped.reset();
        const Status committed = kept.Commit();
        EXPECT_TRUE(committed.ok()) << committed.message();
        // Does nothing in the first round, where it was already dropped. In the second it must not
        // remove the committed r.json.
        dropped.reset();
        EXPECT_EQ(FilesBelow(scratch.path()),
                  (std::map<std::string, std::string>{{"r.json", "kept"}}));
    }
}

TEST(AtomicFileTest, LongestFileNameStillHasRoomForItsTemporaryFile)
{
    ScratchDir scratch;
    // 255 bytes is the usual limit for one name on Linux file systems, so a temporary name made by
    // adding to this one would be refused.
    const std::string name(255, 'x');
    const Status written = WriteTextFile((scratch.path() / name).string(), "whole");
    EXPECT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(FilesBelow(scratch.path()), (std::map<std::string, std::string>{{name, "whole"}}));
}

}  // namespace
}  // namespace veduz_tools
