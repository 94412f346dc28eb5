// Reading MOTChallenge files: rows per second of the reader on a public
// sequence's detections and ground truth (MOT17-05), and of the row parser
// against the plain one it replaced (split into strings, strtod per field).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "PlainMotFields.h"
#include "mot/MotFormat.h"

namespace {

using namespace veduz_tools;

const std::string kSequence = std::string(VEDUZ_MOT_DATA) + "/gt/MOT17-train/MOT17-05";

void ReadFile(benchmark::State& state, const std::string& path, MotFileKind kind)
{
    std::vector<MotRow> rows;
    for (auto _ : state) {
        const Status status =
            ReadMotFile(path, MotReadOptions{kind, kind == MotFileKind::Detections, 0}, &rows);
        if (!status.ok()) {
            state.SkipWithError(status.message().c_str());
            return;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}

// 4,600 rows of ten columns such as "1,-1,1359.1,413.27,120.26,362.77,2.3092,-1,-1,-1".
void BM_ReadDetections(benchmark::State& state)
{
    ReadFile(state, kSequence + "/det/det.txt", MotFileKind::Detections);
}
BENCHMARK(BM_ReadDetections)->Unit(benchmark::kMicrosecond);

// 8,013 rows of nine integer columns such as "1,1,17,150,77,191,1,1,1".
void BM_ReadGroundTruth(benchmark::State& state)
{
    ReadFile(state, kSequence + "/gt/gt.txt", MotFileKind::GroundTruth);
}
BENCHMARK(BM_ReadGroundTruth)->Unit(benchmark::kMicrosecond);

const char kDetectionRow[] = "1,-1,1359.1,413.27,120.26,362.77,2.3092,-1,-1,-1";

void BM_ParseRow(benchmark::State& state)
{
    MotFields fields;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadMotFields(kDetectionRow, 7, &fields));
        benchmark::DoNotOptimize(fields.values);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRow);

void BM_ParseRowPlain(benchmark::State& state)
{
    veduz_tools_test::PlainMotFields fields;
    const std::string row = kDetectionRow;
    for (auto _ : state) {
        benchmark::DoNotOptimize(veduz_tools_test::ReadPlainMotFields(row, 7, &fields));
        benchmark::DoNotOptimize(fields.values);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRowPlain);

}  // namespace

BENCHMARK_MAIN();
