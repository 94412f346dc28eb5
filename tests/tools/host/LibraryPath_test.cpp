// Where the tools find libVeDuz.so when not told: beside themselves, in the
// build tree and in an installed layout, whatever the loader makes of the
// program's run path.
#include "host/LibraryPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

// The candidate, or "-" when there is none.
std::string Candidate(const std::string& exe, int index, std::size_t size = 4096)
{
    // The string is exactly size bytes long, so the length passed below is the true room in the
    // buffer and a small size puts the function against a real limit.
    std::string out(size, '\0');
    if (veduz_library_candidate(exe.c_str(), index, &out[0], size) != 0) return "-";
    // Going through c_str() drops the unused NULs after the path; returning out itself would give
    // a 4096-character string that equals no expected path.
    return out.c_str();
}

TEST(LibraryPathTest, BuildTreeCandidateIsTheBuiltLibrary)
{
    EXPECT_EQ(Candidate(VEDUZ_REPLAY_TOOL, 0), VEDUZ_LIBRARY);
    EXPECT_EQ(Candidate(VEDUZ_VERSION_TOOL, 0), VEDUZ_LIBRARY);
}

TEST(LibraryPathTest, InstalledCandidateIsInThePrefixLibraryFolder)
{
    const std::string bin = VEDUZ_INSTALL_FULL_BINDIR;
    // Index 0, used above, gives the build tree's place for the library, and index 1 the installed
    // one.
    EXPECT_EQ(Candidate(bin + "/veduz-replay", 1),
              std::string(VEDUZ_INSTALL_FULL_LIBDIR) + "/libVeDuz.so");
}

struct Edge {
    const char* name;
    const char* exe;
    int index;
    std::size_t size;
    const char* expected;  // "-": no candidate
};
VEDUZ_PRINT_CASE_NAME(Edge)

class LibraryPathEdgeTest : public ::testing::TestWithParam<Edge> {};

TEST_P(LibraryPathEdgeTest, GivesTheCandidateOrNone)
{
    const Edge& c = GetParam();
    EXPECT_EQ(Candidate(c.exe, c.index, c.size), c.expected);
}

// Index 0 swaps the program's folder for its sibling interface: /a/tools/veduz-replay gives
// /a/interface/libVeDuz.so. That path has 24 characters and sizeof counts the closing NUL, so a
// buffer of 25 bytes fits and one of 24 gives no candidate. For a program in the root folder, the
// parent of the root is the root itself.
const Edge kEdges[] = {
    {"RelativeProgramPath", "tools/veduz-replay", 0, 4096, "-"},
    {"EmptyProgramPath", "", 0, 4096, "-"},
    {"NoThirdCandidate", "/a/tools/veduz-replay", 2, 4096, "-"},
    {"NegativeIndex", "/a/tools/veduz-replay", -1, 4096, "-"},
    {"ProgramInTheRootFolder", "/veduz-replay", 0, 4096, "/interface/libVeDuz.so"},
    {"ExactlyFits", "/a/tools/veduz-replay", 0, sizeof("/a/interface/libVeDuz.so"),
     "/a/interface/libVeDuz.so"},
    {"OneByteShort", "/a/tools/veduz-replay", 0, sizeof("/a/interface/libVeDuz.so") - 1, "-"},
    {"ProgramPathLongerThanTheBuffer", "/a/very/long/folder/tools/veduz-replay", 0, 16, "-"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LibraryPathEdgeTest, ::testing::ValuesIn(kEdges),
                         veduz_tools_test::CaseName<Edge>);

// A copy of a tool in an installed layout finds the library copied beside
// it, not the build tree's.
TEST(LibraryPathTest, InstalledToolFindsTheLibraryBesideIt)
{
    ScratchDir scratch;
    const fs::path bin = scratch.path() / VEDUZ_INSTALL_BINDIR;
    const fs::path lib = scratch.path() / VEDUZ_INSTALL_LIBDIR;
    // copy_file makes no missing folders, so both must exist before the copies.
    fs::create_directories(bin);
    fs::create_directories(lib);
    fs::copy_file(VEDUZ_VERSION_TOOL, bin / "veduz-version");
    fs::copy_file(VEDUZ_LIBRARY, lib / "libVeDuz.so");
    const auto run = RunTool((bin / "veduz-version").string(), {}, scratch.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Both libraries report the same version, so the printed path is what tells the copy from the
    // build tree's library.
    EXPECT_EQ(run.out,
              (lib / "libVeDuz.so").string() + ": MotAlgo Project V" VEDUZ_PROJECT_VERSION "\n");
}

TEST(LibraryPathTest, ReplayWithoutLibraryOptionLoadsTheBuiltLibrary)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string det = scratch.Write("det.txt", "1,-1,1,2,10,10,0.9,-1,-1,-1\n");
    const auto run = RunTool(VEDUZ_REPLAY_TOOL, {det, "-o", dir + "/out", "--no-progress"}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // No library option is passed, so the path reported here comes from the tool's own search.
    // Looking for one line leaves the rest of the output free to change.
    EXPECT_NE(run.out.find(std::string("library   ") + VEDUZ_LIBRARY +
                           " (MotAlgo Project V" VEDUZ_PROJECT_VERSION ")\n"),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace veduz_tools
