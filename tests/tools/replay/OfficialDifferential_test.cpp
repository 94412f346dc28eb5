// The evaluation against the official MOTChallenge evaluator: seeded
// synthetic benchmarks (and the public tracker results of tests/data/mot)
// scored as `veduz-replay --score trackers/<benchmark>/T gt` scores them,
// every figure of every sequence and of COMBINED compared with the one the
// official evaluator gave for the same files (tests/data/eval/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SyntheticBenchmarks.h"
#include "ToolTestFiles.h"
#include "common/Sha256.h"
#include "eval/OfficialFields.h"
#include "replay/BenchmarkMode.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::ScratchDir;

// MOTAL takes log10(IDSW), which numpy computes with its own vectorised
// routines on some machines: its last bits may differ there.
constexpr double kLog10Ulps = 8;

struct ReferenceRow {
    std::string name;  // sequence, or COMBINED
    // In the order of Reference::fields: value k belongs to field k.
    std::vector<double> values;
};

struct ReferenceEntry {
    std::string header;  // "benchmark <seed> <sha256>" or "published <split> <tracker>"
    std::vector<ReferenceRow> rows;
};

// The field names are given once and hold for the rows of every entry.
struct Reference {
    std::vector<std::string> fields;
    std::vector<ReferenceEntry> entries;
};

// The first word of a line decides what it is: "fields" adds names, "benchmark" or "published"
// opens an entry, and anything else is a row of the entry opened last. Other lines before the
// first entry are skipped. No sequence can therefore bear one of those three words as its name. A
// file that cannot be opened gives an empty Reference, which the synthetic test checks for.
Reference ReadReference()
{
    Reference reference;
    std::ifstream in(std::string(VEDUZ_TEST_DATA) + "/eval/official-figures.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "fields") {
            for (std::string f; words >> f;) reference.fields.push_back(f);
        } else if (first == "benchmark" || first == "published") {
            reference.entries.push_back(ReferenceEntry{line, {}});
        } else if (!first.empty() && !reference.entries.empty()) {
            ReferenceRow row{first, {}};
            // Read as words and converted by strtod, which also takes "nan" and "inf"; reading
            // doubles straight from the stream may stop at those.
            for (std::string v; words >> v;) row.values.push_back(std::strtod(v.c_str(), nullptr));
            reference.entries.back().rows.push_back(row);
        }
    }
    return reference;
}

const Reference& TheReference()
{
    // Parsed at the first call and then shared by both tests and by each call of CompareRows.
    static const Reference reference = ReadReference();
    return reference;
}

// The distance in steps of the size found just above |b|. For b = 1 a step is 2^-52, so a = 1 + 3
// * 2^-52 is 3 apart. Equal values leave early, which also spares equal infinities a subtraction
// that gives NaN. With a NaN the result is NaN, which passes no limit.
double UlpsApart(double a, double b)
{
    if (a == b) return 0;
    return std::fabs(a - b) / (std::nextafter(std::fabs(b), INFINITY) - std::fabs(b));
}

// Every official figure of each row, ours against the reference's.
void CompareRows(const std::string& what,
                 const std::vector<std::pair<std::string, MotMetrics>>& rows,
                 const ReferenceEntry& entry, std::vector<std::string>* mismatches)
{
    const std::vector<std::string>& fields = TheReference().fields;
    // Rows are paired by position, so with differing numbers of rows the comparison would set one
    // sequence against another.
    if (rows.size() != entry.rows.size()) {
        mismatches->push_back(what + ": " + std::to_string(rows.size()) + " rows, the official " +
                              std::to_string(entry.rows.size()));
        return;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ReferenceRow& expected = entry.rows[r];
        std::map<std::string, double> ours;
        for (const OfficialField& f : OfficialDetailedFields(rows[r].second))
            ours[f.name] = f.value;
        for (std::size_t k = 0; k < fields.size() && k < expected.values.size(); ++k) {
            const double official = expected.values[k];
            // A field we do not produce becomes NaN, which equals nothing, so it is reported
            // instead of passed over.
            const double mine = ours.count(fields[k]) != 0 ? ours[fields[k]] : NAN;
            const bool log10 = fields[k] == "MOTAL";
            // Every field must be equal exactly; MOTAL alone may be up to kLog10Ulps steps off.
            if (mine == official || (log10 && UlpsApart(mine, official) <= kLog10Ulps)) continue;
            char text[200];
            // 17 significant digits tell any two different doubles apart, so even a difference in
            // the last bit shows in the message.
            std::snprintf(text, sizeof(text), "%s %s %s: %.17g, official %.17g", what.c_str(),
                          rows[r].first.c_str(), fields[k].c_str(), mine, official);
            mismatches->push_back(text);
        }
    }
}

// The report's rows as the official evaluator orders them: sequences by
// name, then COMBINED.
std::vector<std::pair<std::string, MotMetrics>> OfficialRows(const EvalReport& report)
{
    std::vector<std::pair<std::string, MotMetrics>> rows;
    for (const SequenceResult& s : report.sequences)
        rows.emplace_back(s.name, s.classes.at(0).metrics);
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Added after the sort, since by name it could land among the sequences, and CompareRows needs
    // it in the reference's place.
    rows.emplace_back("COMBINED", CombineSequences(report.sequences).at(0).metrics);
    return rows;
}

// Takes the files by value, as it sorts them: the digest must not depend on the order they were
// generated in. The one byte hashed after each path and each text marks where it ends, so path
// "ab" with text "c" does not hash like path "a" with text "bc".
std::string FilesDigest(std::vector<veduz_tools_test::SyntheticFile> files)
{
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    Sha256 sha;
    for (const auto& f : files) {
        sha.Update(f.path.data(), f.path.size());
        sha.Update("", 1);
        sha.Update(f.text.data(), f.text.size());
        sha.Update("", 1);
    }
    return sha.FinishHex();
}

Status ScoreFolder(const std::string& gt, const std::string& split, const std::string& tracker,
                   const ScoreRequest& settings, EvalReport* report)
{
    Benchmark benchmark;
    Status loaded = LoadBenchmark(gt, split, "", &benchmark);
    if (!loaded.ok()) return loaded;
    // Collected because the call wants them, then dropped: the tests judge the status and the
    // figures alone.
    std::vector<std::string> warnings;
    return ScoreTrackerFolder(benchmark, tracker, settings, report, &warnings);
}

TEST(OfficialDifferentialTest, SyntheticBenchmarksGetTheOfficialFiguresToTheBit)
{
    ASSERT_FALSE(TheReference().fields.empty()) << "no reference figures";
    std::vector<std::string> mismatches;
    int scored = 0;
    for (const ReferenceEntry& entry : TheReference().entries) {
        std::istringstream header(entry.header);
        std::string kind, digest;
        uint32_t seed = 0;
        header >> kind >> seed >> digest;
        // For a "published" line the seed fails to parse and the digest stays empty, but the entry
        // is skipped before either is used.
        if (kind != "benchmark") continue;
        const auto b = veduz_tools_test::MakeSyntheticBenchmark(seed);
        // The reference holds for exactly these bytes. If the generator changes, the test stops
        // here with the seed, not with a long list of differing figures.
        ASSERT_EQ(FilesDigest(b.files), digest)
            << "benchmark " << seed << " is not the one the reference figures are of";
        ScratchDir scratch;
        for (const auto& f : b.files) scratch.Write(f.path, f.text);
        ScoreRequest settings;
        settings.preprocess = b.preprocess;
        settings.threshold = b.threshold;
        EvalReport report;
        const std::string root = scratch.path().string();
        const Status status =
            ScoreFolder(root + "/gt", b.split,
                        root + "/trackers/" + b.split + "/" + veduz_tools_test::kSyntheticTracker,
                        settings, &report);
        ASSERT_TRUE(status.ok()) << "benchmark " << seed << ": " << status.message();
        CompareRows("benchmark " + std::to_string(seed), OfficialRows(report), entry, &mismatches);
        ++scored;
    }
    // A reference file cut short would otherwise pass with few comparisons or none.
    EXPECT_GE(scored, 300);
    // Lists at most 30 differences; the check below still gives their full number.
    for (std::size_t k = 0; k < mismatches.size() && k < 30; ++k) ADD_FAILURE() << mismatches[k];
    EXPECT_EQ(mismatches.size(), 0u);
}

TEST(OfficialDifferentialTest, PublishedTrackerResultsGetTheOfficialFiguresToTheBit)
{
    const std::string data = VEDUZ_MOT_DATA;
    std::vector<std::string> mismatches;
    int scored = 0;
    for (const ReferenceEntry& entry : TheReference().entries) {
        std::istringstream header(entry.header);
        std::string kind, split, tracker;
        header >> kind >> split >> tracker;
        if (kind != "published") continue;
        EvalReport report;
        // Scored with the default ScoreRequest, unlike the synthetic benchmarks, which bring their
        // own preprocessing and threshold.
        const Status status =
            ScoreFolder(data + "/gt", split, data + "/trackers/" + split + "/" + tracker,
                        ScoreRequest(), &report);
        ASSERT_TRUE(status.ok()) << status.message();
        CompareRows(tracker + " on " + split, OfficialRows(report), entry, &mismatches);
        ++scored;
    }
    // Exact, so an entry lost from the reference fails the test, and one added there needs this
    // number raised.
    EXPECT_EQ(scored, 2);
    for (const std::string& m : mismatches) ADD_FAILURE() << m;
}

}  // namespace
}  // namespace veduz_tools
