// Scoring one public sequence (MOT17-05, 837 frames, a published tracker's
// results) from parsed rows: CLEAR-MOT, identity, HOTA and every figure the
// official evaluator reports for the row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eval/EvalPreparation.h"
#include "eval/MotMetrics.h"
#include "eval/OfficialFields.h"
#include "mot/MotFormat.h"

namespace {

using namespace veduz_tools;

const std::string kData = VEDUZ_MOT_DATA;

// Passes the reader's own message to stderr, so a failed run shows the cause as well as the
// benchmark's general error text.
bool Read(const std::string& path, MotFileKind kind, std::vector<MotRow>* rows)
{
    const Status status = ReadMotFile(path, MotReadOptions{kind, false, 0}, rows);
    if (!status.ok()) std::fprintf(stderr, "%s\n", status.message().c_str());
    return status.ok();
}

void BM_ScoreMot17_05(benchmark::State& state)
{
    std::vector<MotRow> gt;
    std::vector<MotRow> results;
    // Reading stays outside the timed loop, and a failed ground-truth read skips the results read.
    if (!Read(kData + "/gt/MOT17-train/MOT17-05/gt/gt.txt", MotFileKind::GroundTruth, &gt) ||
        !Read(kData + "/trackers/MOT17-train/Lif_T/data/MOT17-05.txt", MotFileKind::Results,
              &results)) {
        state.SkipWithError("cannot read the sequence");
        return;
    }
    EvalSetup setup;
    setup.format = GroundTruthFormat::Mot17;
    // Fixed to the length of MOT17-05, so it must change along with the two paths above.
    setup.frames = 837;
    for (auto _ : state) {
        // The sequence is rebuilt from the same parsed rows in every pass, so preparation counts
        // towards the measured time.
        const MotMetrics metrics = Evaluate(BuildEvalSequence(gt, results, setup));
        const std::vector<OfficialField> fields = OfficialDetailedFields(metrics);
        // Using one result keeps the compiler from dropping the work as unused; back() needs a
        // non-empty list.
        benchmark::DoNotOptimize(fields.back().value);
    }
}
BENCHMARK(BM_ScoreMot17_05)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
