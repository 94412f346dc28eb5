// Paths that name the same output file, however they are written.
#include "RunOutputs.h"

#include <gtest/gtest.h>

#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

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

}  // namespace
}  // namespace veduz_tools
