// Scratch files for the tool tests: a fresh directory per test, removed at
// the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace veduz_tools_test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return root; }
    // Writes text to a file below the directory and returns its path.
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path root;
};

std::string ReadText(const std::string& path);

// A benchmark B-train of count copies of the sequence folder sequence, S1 to
// Sn: the given files of each (paths below the folder), extraInfo appended
// to its seqinfo.ini; returns the benchmark's ground-truth folder.
std::string WriteCopiesBenchmark(const ScratchDir& scratch, const std::string& sequence, int count,
                                 const std::vector<std::string>& files,
                                 const std::string& extraInfo = "");

// How many times part stands in text (overlapping ones too).
int Occurrences(const std::string& text, const std::string& part);

// text with every "$DIR" replaced by dir.
std::string Expand(std::string text, const std::string& dir);

// Shows a case of a parameter table by its "name" member.
#define VEDUZ_PRINT_CASE_NAME(Case)                      \
    inline void PrintTo(const Case& c, std::ostream* os) \
    {                                                    \
        *os << c.name;                                   \
    }

// Names the cases of a parameter table by their "name" member.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

}  // namespace veduz_tools_test
