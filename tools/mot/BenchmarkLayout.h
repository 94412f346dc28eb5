// A benchmark in the MOTChallenge folder layout: a ground-truth folder with
// seqmaps/<benchmark>.txt (a header line, then one sequence per line) and
// <benchmark>/<sequence>/{seqinfo.ini,gt/gt.txt,det/det.txt}.
#pragma once

#include <string>
#include <vector>

#include "common/ToolStatus.h"

namespace veduz_tools {

struct BenchmarkSequence {
    std::string name;
    std::string directory;
};

struct Benchmark {
    std::string name;  // e.g. MOT17-train
    std::string seqmapPath;
    std::vector<BenchmarkSequence> sequences;  // in seqmap order
    // Doubtful but usable seqmap lines, one line each.
    std::vector<std::string> warnings;
};

// Whether name can name a file or folder by itself: not empty, not hidden
// (nor "." or ".."), and left as it is by SafeName.
bool IsPlainName(const std::string& name);

// Whether path is a ground-truth folder (it has a seqmaps/ folder).
bool IsBenchmarkFolder(const std::string& path);

// A benchmark split such as gt/MOT15-train (sequence folders, no seqinfo.ini
// of its own) given where one sequence or a ground-truth folder belongs: an
// error saying what to give instead. Ok for any other path.
Status CheckNotSplitFolder(const std::string& path);

// Reads the seqmap of name, or when name is empty of hint if it has one,
// else the only seqmap there is, as the official evaluator reads it: the
// first line is the header whatever it says (a warning when it names a
// sequence folder), a UTF-8 byte-order mark and blank lines are passed over,
// and a line's first comma-separated field is its sequence. Fails, naming
// the seqmap and its line, on a sequence listed twice, one without a folder,
// or a name that is not a plain file name.
Status LoadBenchmark(const std::string& gtFolder, const std::string& name, const std::string& hint,
                     Benchmark* benchmark);

// Keeps only the named sequences (in seqmap order); fails on a name the
// seqmap does not list.
Status SelectSequences(const std::vector<std::string>& names, Benchmark* benchmark);

// A sequence's ground truth, <directory>/gt/gt.txt.
std::string GroundTruthOf(const BenchmarkSequence& sequence);

// Reads a whole file.
Status ReadWholeFile(const std::string& path, std::string* text);

}  // namespace veduz_tools
