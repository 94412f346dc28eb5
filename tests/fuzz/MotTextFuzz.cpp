// The MOTChallenge text readers through their public functions, on arbitrary
// file contents: detections, ground truth and results (ReadMotFile with its
// options), seqinfo.ini (ReadSeqInfo) and a benchmark's seqmap
// (LoadBenchmark). The input's last byte picks the reader and, for the MOT
// files, the three bytes before it the options; the rest is the file, so a
// file of the test data with those bytes appended is a seed. A read must fail
// with a message naming the file, or give what the readers promise.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ScratchDirectory.h"
#include "mot/BenchmarkLayout.h"
#include "mot/MotFormat.h"

namespace {

using namespace veduz_tools;
namespace fs = std::filesystem;

enum Reader { kDetections, kGroundTruth, kResults, kSeqInfo, kSeqmap, kReaders };

// The sequences a fuzzed seqmap may name, each with its folder.
const char* const kSequences[] = {"MOT17-05", "TUD-Campus", "TUD-Stadtmitte", "a"};

std::string gScratch;
std::string gFile;
std::string gGroundTruth;  // a benchmark folder with the seqmap "fuzz"

void Require(bool promise)
{
    if (!promise) std::abort();
}

void RequireNamesFile(const Status& status, const std::string& path)
{
    Require(!status.message().empty());
    Require(status.message().find(path) != std::string::npos ||
            status.message().rfind("bad ", 0) == 0);
}

int MinimumColumns(MotFileKind kind)
{
    return kind == MotFileKind::Results ? 6 : 7;
}

void CheckRows(const MotReadOptions& options, const std::vector<MotRow>& rows)
{
    Require(static_cast<long>(rows.size()) <= kMaxRowsPerFile);
    std::map<int, int> perFrame;
    std::set<std::pair<int, int>> ids;
    long lastLine = 0;
    int lastFrame = 0;
    bool anyId = false;
    for (const MotRow& row : rows) {
        Require(row.frame >= 1 && row.frame <= kMaxFrameNumber);
        Require(std::isfinite(row.box.left) && std::isfinite(row.box.top));
        Require(std::isfinite(row.box.width) && std::isfinite(row.box.height));
        // Ground truth and results may hold negative sizes (they are scored
        // with a warning); detections may not.
        if (options.kind == MotFileKind::Detections) {
            Require(row.box.width >= 0 && row.box.height >= 0);
        }
        Require(row.columns >= MinimumColumns(options.kind) && row.columns >= options.labelColumn);
        Require(row.line > lastLine);
        for (int n = row.columns + 1; n <= kMotStoredColumns; ++n) Require(row.Column(n) == -1.0);
        if (options.labelColumn > 0) {
            const double label = row.Column(options.labelColumn);
            Require(label == std::floor(label));
        }
        if (options.framesInOrder) Require(row.frame >= lastFrame);
        Require(++perFrame[row.frame] <= kMaxRowsPerFrame);
        if (options.kind != MotFileKind::Detections) {
            Require(ids.insert({row.frame, row.id}).second);
        }
        anyId |= row.id != -1;
        lastLine = row.line;
        lastFrame = row.frame;
    }
    if (options.kind == MotFileKind::Results && !rows.empty()) Require(anyId);
}

void ReadMot(FuzzedDataProvider& in, Reader reader)
{
    MotReadOptions options;
    options.kind = reader == kDetections    ? MotFileKind::Detections
                   : reader == kGroundTruth ? MotFileKind::GroundTruth
                                            : MotFileKind::Results;
    options.framesInOrder = in.ConsumeBool();
    options.labelColumn = in.ConsumeIntegralInRange<int>(0, 12);
    options.boxFormat = in.ConsumeBool() ? BoxFormat::Tlbr : BoxFormat::Tlwh;
    const std::string text = in.ConsumeRemainingBytesAsString();
    veduz_fuzz::WriteScratchFile(gFile, text.data(), text.size());
    std::vector<MotRow> rows;
    const Status status = ReadMotFile(gFile, options, &rows);
    if (!status.ok()) {
        RequireNamesFile(status, gFile);
        return;
    }
    CheckRows(options, rows);
}

void ReadSeqInfoFile(const std::string& text)
{
    veduz_fuzz::WriteScratchFile(gFile, text.data(), text.size());
    SeqInfo info;
    const Status status = ReadSeqInfo(gFile, &info);
    if (!status.ok()) {
        RequireNamesFile(status, gFile);
        return;
    }
    Require(info.length >= 1 && info.length <= kMaxFrameNumber);
    Require(info.width >= 0 && info.width <= kMaxImageSide);
    Require(info.height >= 0 && info.height <= kMaxImageSide);
    Require(std::isfinite(info.frameRate) && info.frameRate >= 0);
    // What the tools write for a sequence of known size and rate reads back
    // as such.
    if (info.width == 0 || info.height == 0 || info.frameRate == 0) return;
    const std::string written = FormatSeqInfo(info);
    veduz_fuzz::WriteScratchFile(gFile, written.data(), written.size());
    SeqInfo again;
    Require(ReadSeqInfo(gFile, &again).ok());
    Require(again.name == info.name && again.length == info.length && again.width == info.width &&
            again.height == info.height);
    Require(FormatSeqInfo(again) == written);
}

void ReadSeqmap(const std::string& text)
{
    const std::string seqmap = gGroundTruth + "/seqmaps/fuzz.txt";
    veduz_fuzz::WriteScratchFile(seqmap, text.data(), text.size());
    Benchmark benchmark;
    const Status status = LoadBenchmark(gGroundTruth, "fuzz", "", &benchmark);
    if (!status.ok()) {
        RequireNamesFile(status, seqmap);
        return;
    }
    Require(benchmark.name == "fuzz" && !benchmark.sequences.empty());
    std::set<std::string> seen;
    for (const BenchmarkSequence& sequence : benchmark.sequences) {
        Require(IsPlainName(sequence.name) && seen.insert(sequence.name).second);
        Require(sequence.directory == gGroundTruth + "/fuzz/" + sequence.name);
        Require(fs::is_directory(sequence.directory));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gScratch = veduz_fuzz::MakeScratchDirectory("mot_text_fuzz");
    gFile = gScratch + "/file.txt";
    gGroundTruth = gScratch + "/gt";
    fs::create_directories(gGroundTruth + "/seqmaps");
    for (const char* name : kSequences) fs::create_directories(gGroundTruth + "/fuzz/" + name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxLineBytes * 8) return 0;  // a few long lines is enough
    FuzzedDataProvider in(data, size);
    const Reader reader = static_cast<Reader>(in.ConsumeIntegralInRange<int>(0, kReaders - 1));
    switch (reader) {
        case kSeqInfo:
            ReadSeqInfoFile(in.ConsumeRemainingBytesAsString());
            break;
        case kSeqmap:
            ReadSeqmap(in.ConsumeRemainingBytesAsString());
            break;
        default:
            ReadMot(in, reader);
            break;
    }
    return 0;
}
