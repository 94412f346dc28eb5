// Result files read back for --combine: the document as FormatEvalJson
// writes it, every member present and of its type, no member twice, and the
// counts of every class consistent as a whole, so that no impossible file
// becomes figures.
#pragma once

#include <cstddef>
#include <string>

#include "eval/EvalReport.h"

namespace veduz_tools {

// Larger than the results of thousands of sequences; a larger file is
// refused before it is read.
constexpr std::size_t kMaxResultFileBytes = 64u << 20;

// Reads a file written by FormatEvalJson; refuses another schema, a file
// larger than kMaxResultFileBytes (or a directory), and any missing,
// malformed or inconsistent member, naming the file and the member.
Status ReadEvalJson(const std::string& path, EvalReport* report);

// The same from the file's text; path only names it in errors.
Status ParseEvalJson(const std::string& text, const std::string& path, EvalReport* report);

// Why counts cannot be those of a scored sequence (or of scored sequences
// combined), or "" when they can: every box is a match, a miss or a false
// positive at every alpha, the tracks add up, fractions lie in [0, 1].
std::string CountsProblem(const MotMetrics& metrics);

}  // namespace veduz_tools
