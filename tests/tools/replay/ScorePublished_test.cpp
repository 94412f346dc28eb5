// Public tracker results scored as `veduz-replay --score` scores them, against
// the figures the MOTChallenge evaluation publishes for them.
#include <gtest/gtest.h>

#include <string>

#include "ToolTestFiles.h"
#include "eval/MotMetrics.h"
#include "replay/ScoreMode.h"

namespace veduz_tools {
namespace {

// Published MOTChallenge figures (percent, three decimals) of public tracker
// results; the data is described in tests/data/mot/README.md.
struct PublishedCase {
    // The cases are filled by position, so the order of the ten figures here has to match the rows
    // of kPublished; swapping two would compile and compare the wrong ones.
    const char* name;
    const char* result;    // below tests/data/mot/trackers
    const char* sequence;  // below tests/data/mot/gt
    // hota0 and locA0 are the values at the lowest overlap threshold, 0.05; the others are
    // averages over the 19 thresholds from 0.05 to 0.95.
    double hota, detA, assA, locA, detRe, detPr, assRe, assPr, hota0, locA0;
};
VEDUZ_PRINT_CASE_NAME(PublishedCase)

const PublishedCase kPublished[] = {
    {"CemTudCampus", "MOT15-train/CEM/data/TUD-Campus.txt", "MOT15-train/TUD-Campus", 39.140,
     41.805, 36.912, 77.005, 44.158, 71.408, 38.322, 75.405, 54.935, 70.280},
    {"CemTudStadtmitte", "MOT15-train/CEM/data/TUD-Stadtmitte.txt", "MOT15-train/TUD-Stadtmitte",
     39.785, 39.227, 40.884, 73.752, 41.313, 63.762, 44.922, 63.120, 62.931, 63.309},
    {"LifTMot17_05", "MOT17-train/Lif_T/data/MOT17-05.txt", "MOT17-train/MOT17-05", 56.371, 52.879,
     60.142, 88.355, 55.011, 87.695, 67.192, 81.343, 65.665, 86.010},
};

// Published figures are rounded to three decimals.
constexpr double kPublishedTolerance = 0.0005 + 1e-9;

// Scores one tracker file against its sequence, with the sequence's own seqinfo.ini. Both
// arguments are relative to the data folder.
MotMetrics ScorePublished(const std::string& result, const std::string& sequence)
{
    const std::string data = VEDUZ_MOT_DATA;
    ScoreRequest request;
    request.resultPath = data + "/trackers/" + result;
    request.gtPath = data + "/gt/" + sequence + "/gt/gt.txt";
    request.seqInfoPath = data + "/gt/" + sequence + "/seqinfo.ini";
    ScoreOutcome outcome;
    const Status status = ScoreResultFile(request, &outcome);
    // ASSERT_TRUE cannot be used in a function that returns a value. A failed load is recorded
    // here and the caller goes on to compare whatever the outcome holds.
    EXPECT_TRUE(status.ok()) << status.message();
    return outcome.scored.metrics;
}

class HotaPublishedTest : public ::testing::TestWithParam<PublishedCase> {};

// Ten separate checks that do not stop at the first miss, so a failure shows which of the figures
// moved together.
TEST_P(HotaPublishedTest, ReproducesTheOfficialFigures)
{
    const PublishedCase& k = GetParam();
    const HotaScores h = ScorePublished(k.result, k.sequence).Hota();
    EXPECT_NEAR(h.hota, k.hota, kPublishedTolerance);
    EXPECT_NEAR(h.detA, k.detA, kPublishedTolerance);
    EXPECT_NEAR(h.assA, k.assA, kPublishedTolerance);
    EXPECT_NEAR(h.locA, k.locA, kPublishedTolerance);
    EXPECT_NEAR(h.detRe, k.detRe, kPublishedTolerance);
    EXPECT_NEAR(h.detPr, k.detPr, kPublishedTolerance);
    EXPECT_NEAR(h.assRe, k.assRe, kPublishedTolerance);
    EXPECT_NEAR(h.assPr, k.assPr, kPublishedTolerance);
    EXPECT_NEAR(h.hota0, k.hota0, kPublishedTolerance);
    EXPECT_NEAR(h.locA0, k.locA0, kPublishedTolerance);
}

INSTANTIATE_TEST_SUITE_P(Published, HotaPublishedTest, ::testing::ValuesIn(kPublished),
                         veduz_tools_test::CaseName<PublishedCase>);

// The parameterized cases run as Published/HotaPublishedTest, so a plain TEST may carry the same
// suite name without mixing fixtures.
TEST(HotaPublishedTest, CombinedMot15RowReproducesTheOfficialFigures)
{
    // Takes rows 0 and 1 of kPublished, the two MOT15 sequences, by position. A row inserted
    // before them would change what is combined.
    const MotMetrics m =
        CombineMetrics({ScorePublished(kPublished[0].result, kPublished[0].sequence),
                        ScorePublished(kPublished[1].result, kPublished[1].sequence)});
    const HotaScores h = m.Hota();
    // Not an average of the two rows: they score 39.140 and 39.785, yet together 39.996, above
    // both. The combination has to pool the underlying counts, not the percentages.
    EXPECT_NEAR(h.hota, 39.996, kPublishedTolerance);
    EXPECT_NEAR(h.detA, 39.768, kPublishedTolerance);
    EXPECT_NEAR(h.assA, 41.245, kPublishedTolerance);
    EXPECT_NEAR(m.Mota(), 55.512, kPublishedTolerance);
    EXPECT_NEAR(m.Idf1(), 62.430, kPublishedTolerance);
    // Whole counts, so compared exactly. They add up to 674 errors, which at a MOTA of 55.512
    // means about 1515 ground-truth boxes.
    EXPECT_EQ(m.clear.idSwitches, 14);
    EXPECT_EQ(m.clear.falsePositives, 58);
    EXPECT_EQ(m.clear.misses, 602);
}

// MOT17-05 with 50 ground-truth boxes of class 6 (non-MOT vehicle) added,
// and a tracker box on each: MOT20 drops those boxes, MOT17 keeps them as
// false positives. The official evaluator gives FP 73, MOTA 60.18505132282782,
// HOTA 56.37118719060903 as MOT20-05 and FP 123, MOTA 59.46219459303166,
// HOTA 56.1758750021725 as MOT17-05.
TEST(BenchmarkRulesTest, Mot20AlsoDropsTrackerBoxesOnNonMotVehicles)
{
    const std::string data = VEDUZ_MOT_DATA;
    veduz_tools_test::ScratchDir scratch;
    // Both texts must end in a newline, or the first row appended below would run into their last
    // row.
    std::string gt = veduz_tools_test::ReadText(data + "/gt/MOT17-train/MOT17-05/gt/gt.txt");
    std::string results =
        veduz_tools_test::ReadText(data + "/trackers/MOT17-train/Lif_T/data/MOT17-05.txt");
    for (int f = 1; f <= 50; ++f) {
        // Each added pair has the same box, an IoU of 1, so the match with the vehicle does not
        // depend on the threshold. The new rows start again at frame 1 after the file's last row,
        // so the reader may not rely on frame order.
        gt += std::to_string(f) + ",9001,2000,100,40,80,1,6,1\n";
        results += std::to_string(f) + ",99999,2000,100,40,80,1,-1,-1,-1\n";
    }
    ScoreRequest request;
    request.gtPath = scratch.Write("gt.txt", gt);
    request.resultPath = scratch.Write("results.txt", results);
    // The frame count comes from MOT17-05 in both runs; the name set in the loop is what selects
    // the benchmark's rules.
    request.seqInfoPath = data + "/gt/MOT17-train/MOT17-05/seqinfo.ini";
    struct Expected {
        const char* name;
        long fp;
        double mota, hota;
    };
    // The 50 kept boxes raise the false positives from 73 to 123 and lower MOTA by 0.72286 points,
    // which is 50 over 6917 ground-truth boxes.
    for (const Expected& e : {Expected{"MOT20-05", 73, 60.18505132282782, 56.37118719060903},
                              Expected{"MOT17-05", 123, 59.46219459303166, 56.1758750021725}}) {
        request.names = {e.name};
        ScoreOutcome outcome;
        const Status status = ScoreResultFile(request, &outcome);
        ASSERT_TRUE(status.ok()) << status.message();
        EXPECT_EQ(outcome.scored.metrics.clear.falsePositives, e.fp) << e.name;
        // Compared without a tolerance, so even the order of the floating-point operations in the
        // metrics matters: a regrouped sum can change the last digit and fail here.
        EXPECT_EQ(outcome.scored.metrics.Mota(), e.mota) << e.name;
        EXPECT_EQ(outcome.scored.metrics.Hota().hota, e.hota) << e.name;
    }
}

}  // namespace
}  // namespace veduz_tools
