// A run's outputs: paths that name the same output file, however they are
// written; runs that write the same outputs at once.
#include "common/RunOutputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "ToolTestFiles.h"
#include "common/AtomicFile.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::ReadText;
using veduz_tools_test::ScratchDir;

// Stages a run's files and folders through RunOutputs and AtomicFile, then compares what stands
// under the final names. Writers get a partial path or a stream, and the finished output takes its
// real name only at Commit; Abandon, or destroying an uncommitted AtomicFile, drops it. Two runs
// are interleaved step by step in one thread, so the order of commits is fixed by the tables and
// not by timing. FilesBelow reads back the whole tree, so a leftover temporary file fails a test
// just as wrong content does.
struct PathPair {
    const char* name;
    const char* a;
    const char* b;
    bool same;
};
VEDUZ_PRINT_CASE_NAME(PathPair)

class SameFileTest : public ::testing::TestWithParam<PathPair> {};

TEST_P(SameFileTest, ComparesWhereThePathsLead)
{
    const PathPair& c = GetParam();
    EXPECT_EQ(RunOutputs::SameFile(c.a, c.b), c.same);
    // Asked in both orders, because the answer must not depend on which path is resolved first.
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
    // A sorted map makes the comparison independent of the order in which the directory is walked.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Directories are skipped, so an empty folder does not show in the result;
        // FolderCommitTest therefore asks for the dumps folder separately.
        if (!entry.is_regular_file()) continue;
        files[fs::relative(entry.path(), root).string()] = ReadText(entry.path().string());
    }
    return files;
}

// One step of one of two runs: 0 is the first run, 1 the second.
struct Step {
    // Indexes both runs and texts in the test, so it must be 0 or 1.
    int run;
    // Fail stands for a run that calls Abandon instead of Commit.
    enum { Write, Commit, Fail } what;
};

struct Interleaving {
    const char* name;
    std::vector<Step> steps;
    const char* winner;  // whose files the folder ends with; nullptr for none
};
VEDUZ_PRINT_CASE_NAME(Interleaving)

class InterleavedRunsTest : public ::testing::TestWithParam<Interleaving> {};

// Each run writes a result through a file writer, a log as the library
// does, by the name it was given, and a folder of dumps (other names for
// each run), over an earlier run's folder.
TEST_P(InterleavedRunsTest, FolderEndsWithTheFilesOfTheLastCommittedRun)
{
    const Interleaving& c = GetParam();
    ScratchDir scratch;
    const fs::path out = scratch.path() / "out";
    // Nothing in the test makes the "human" folder, so writing the result has to make it.
    const std::string result = (out / "human" / "s.txt").string();
    const std::string log = (out / "s.log").string();
    const std::string dumps = (out / "dumps").string();
    const std::string earlier = "dumps/earlier/00_1_1.bin";
    scratch.Write("out/" + earlier, "earlier");
    const char* const texts[] = {"first", "second"};
    // Both runs stay alive until after the final comparison, so Commit and Abandon themselves must
    // clear the partial files; a cleanup in the destructor would come too late.
    RunOutputs runs[2];
    for (const Step& step : c.steps) {
        RunOutputs& run = runs[step.run];
        const std::string text = texts[step.run];
        if (step.what == Step::Write) {
            // The second run to write finds the folder already there, and that must count as
            // success.
            ASSERT_TRUE(run.CreateDirectory(out.string()).ok());
            ASSERT_TRUE(WriteTextFile(result, text, &run).ok());
            std::string partial;
            // Begin only hands out a partial path. The test fills it directly, as code that knows
            // nothing of RunOutputs would.
            ASSERT_TRUE(run.Begin(log, &partial).ok());
            // The unnamed stream is closed at the end of the statement, so its bytes are in the
            // file before a later Commit moves it.
            std::ofstream(partial, std::ios::binary) << text << " log";
            ASSERT_TRUE(run.BeginDirectory(dumps, &partial).ok());
            // The name differs between the runs (first.bin, second.bin), so two folders merged
            // instead of replaced would show an extra file.
            std::ofstream(fs::path(partial) / (text + ".bin"), std::ios::binary) << text;
            std::ofstream(fs::path(partial) / "test_images.txt", std::ios::binary) << text;
        } else if (step.what == Step::Commit) {
            const Status committed = run.Commit();
            EXPECT_TRUE(committed.ok()) << committed.message();
        } else {
            // When the other run has already committed, this must drop only the run's own partial
            // files and leave the committed ones.
            run.Abandon();
        }
    }
    // With no commit at all the earlier folder has to be intact, and nothing else may be left in
    // the output folder.
    std::map<std::string, std::string> expected = {{earlier, "earlier"}};
    if (c.winner != nullptr) {
        const std::string winner = c.winner;
        // The earlier dump is absent here on purpose: a commit replaces the dumps folder whole and
        // does not add to it.
        expected = {{"human/s.txt", winner},
                    {"s.log", winner + " log"},
                    {"dumps/" + winner + ".bin", winner},
                    {"dumps/test_images.txt", winner}};
    }
    EXPECT_EQ(FilesBelow(out), expected);
}

// Both runs write before either one ends, so their partial files exist side by side in each case.
// The last commit decides, not the last start: in LaterStarterCommitsFirst run 1 commits, then run
// 0 commits over it, and the folder ends with "first".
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

struct FolderCommit {
    const char* name;
    std::map<std::string, std::string> planted;  // below the output folder, before the run
    std::vector<std::string> staged;             // files of the run's dumps folder
    // Begins with the output's name, as the test joins it to the output folder: "dumps: exists..."
    // is compared as "<out>/dumps: exists...".
    const char* error;                           // nullptr when the commit succeeds
    std::map<std::string, std::string> expected;
};
VEDUZ_PRINT_CASE_NAME(FolderCommit)

class FolderCommitTest : public ::testing::TestWithParam<FolderCommit> {};

// A run with a log and a dumps folder; what is left of the run and the
// earlier one.
TEST_P(FolderCommitTest, ReplacesTheEarlierFolderOnlyWhenEverythingCanGoInPlace)
{
    const FolderCommit& c = GetParam();
    ScratchDir scratch;
    const fs::path out = scratch.path() / "out";
    for (const auto& file : c.planted) scratch.Write("out/" + file.first, file.second);
    RunOutputs run;
    ASSERT_TRUE(run.CreateDirectory(out.string()).ok());
    std::string partial;
    // Begin and BeginDirectory succeed even where the final name is blocked by something of the
    // other kind; these cases expect the error from Commit.
    ASSERT_TRUE(run.Begin((out / "s.log").string(), &partial).ok());
    std::ofstream(partial, std::ios::binary) << "log";
    ASSERT_TRUE(run.BeginDirectory((out / "dumps").string(), &partial).ok());
    for (const std::string& name : c.staged)
        std::ofstream(fs::path(partial) / name, std::ios::binary) << "new";

    const Status committed = run.Commit();
    if (c.error == nullptr) {
        EXPECT_TRUE(committed.ok()) << committed.message();
    } else {
        // The whole message is compared, so it must name the output's final path and not the
        // partial one.
        EXPECT_EQ(committed.message(), (out / c.error).string());
    }
    EXPECT_EQ(FilesBelow(out), c.expected);
    // Derived from the expected files: any path starting with "dumps" means something of that name
    // must exist, be it a folder or the planted plain file. EmptyFolderLeavesNone expects only
    // s.log, so there the name must be gone.
    const bool dumpsExpected =
        std::any_of(c.expected.begin(), c.expected.end(),
                    [](const auto& file) { return file.first.rfind("dumps", 0) == 0; });
    EXPECT_EQ(fs::exists(out / "dumps"), dumpsExpected) << "an empty folder left or none made";
}

// The two failing cases expect exactly the planted files back. In DirectoryWhereAFileGoes the new
// dumps could have gone in place, but the log could not, so the earlier dumps must stay as well.
const FolderCommit kFolderCommits[] = {
    {"FirstFolder",
     {},
     {"00_1_1.bin", "test_images.txt"},
     nullptr,
     {{"s.log", "log"}, {"dumps/00_1_1.bin", "new"}, {"dumps/test_images.txt", "new"}}},
    {"EmptyFolderLeavesNone",
     {{"dumps/00_1_1.bin", "earlier"}, {"dumps/png/00_1_1.png", "earlier"}},
     {},
     nullptr,
     {{"s.log", "log"}}},
    {"FileWhereTheFolderGoes",
     {{"dumps", "a file"}},
     {"00_1_1.bin"},
     "dumps: exists and is not a directory",
     {{"dumps", "a file"}}},
    {"DirectoryWhereAFileGoes",
     {{"dumps/00_1_1.bin", "earlier"}, {"s.log/x", "x"}},
     {"00_2_2.bin"},
     "s.log: is a directory; cannot write the file here",
     {{"dumps/00_1_1.bin", "earlier"}, {"s.log/x", "x"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FolderCommitTest, ::testing::ValuesIn(kFolderCommits),
                         veduz_tools_test::CaseName<FolderCommit>);

TEST(AtomicFileTest, WritersOfOnePathAtOnceNeverShareATemporaryFile)
{
    // The failing writer goes away once before and once after the other one commits, since either
    // moment could hit a shared temporary file.
    for (const bool dropFirst : {true, false}) {
        SCOPED_TRACE(dropFirst ? "dropped before the commit" : "dropped after the commit");
        ScratchDir scratch;
        const std::string path = (scratch.path() / "r.json").string();
        AtomicFile kept;
        // Held by pointer so that the test can choose when its destructor runs.
        auto dropped = std::make_unique<AtomicFile>();  // a writer that fails
        ASSERT_TRUE(kept.Open(path).ok());
        ASSERT_TRUE(dropped->Open(path).ok());
        std::fputs("kept", kept.stream());
        std::fputs("dropped", dropped->stream());
        // Destroying the writer without a Commit removes its temporary file. If both writers had
        // the same one, the commit below would find its file gone.
        if (dropFirst) dropped.reset();
        const Status committed = kept.Commit();
        EXPECT_TRUE(committed.ok()) << committed.message();
        // Does nothing in the first pass, where the pointer is already null. In the second it must
        // not take the committed r.json with it.
        dropped.reset();
        EXPECT_EQ(FilesBelow(scratch.path()),
                  (std::map<std::string, std::string>{{"r.json", "kept"}}));
    }
}

TEST(AtomicFileTest, LongestFileNameStillHasRoomForItsTemporaryFile)
{
    ScratchDir scratch;
    // 255 bytes is the usual limit for one file name on Linux, so a temporary name made by adding
    // to this one would be refused by the file system.
    const std::string name(255, 'x');
    const Status written = WriteTextFile((scratch.path() / name).string(), "whole");
    EXPECT_TRUE(written.ok()) << written.message();
    EXPECT_EQ(FilesBelow(scratch.path()), (std::map<std::string, std::string>{{name, "whole"}}));
}

// Renaming the finished file over a pipe (or, as root, over /dev/null)
// would replace it with a regular file.
TEST(AtomicFileTest, RefusesAPathThatIsNoRegularFileAndLeavesItThere)
{
    ScratchDir scratch;
    const fs::path pipe = scratch.path() / "pipe";
    // Nobody reads this pipe, and opening such a pipe for writing blocks, so the refusal has to
    // come before any plain open or the test would hang.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The target is relative and so resolves beside the link. It checks that the file type is
    // looked up through links.
    fs::create_symlink("pipe", scratch.path() / "link");
    for (const char* name : {"pipe", "link"}) {
        SCOPED_TRACE(name);
        const std::string path = (scratch.path() / name).string();
        RunOutputs outputs;
        AtomicFile alone;
        AtomicFile ofRun;
        // Opens the path once alone and once as part of a run, because both ways must refuse it
        // with the same reason.
        for (const Status& opened : {alone.Open(path), ofRun.Open(path, &outputs)}) {
            EXPECT_FALSE(opened.ok());
            EXPECT_NE(opened.message().find("not a regular file"), std::string::npos)
                << opened.message();
        }
        EXPECT_FALSE(WriteTextFile(path, "text").ok());
        EXPECT_FALSE(RunOutputs::CheckFileName(path).ok());
    }
    // symlink_status does not follow links, so these two checks see the pipe and the link
    // themselves.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(scratch.path() / "link")));
    // Two entries are the pipe and the link: no refused attempt may leave a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace veduz_tools
