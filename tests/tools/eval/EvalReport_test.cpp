// Result documents: what is written reads back to the same figures, the
// combination does not depend on how a benchmark was split, and malformed
// or foreign files are refused by name.
#include "eval/EvalReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "EvalFixtures.h"
#include "ToolTestFiles.h"
#include "common/Json.h"
#include "eval/EvalReportMerge.h"
#include "eval/EvalReportReader.h"
#include "eval/OfficialFields.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::Frames;
using veduz_tools_test::Gt;
using veduz_tools_test::Track;

// A sequence with misses, a false positive, an id change and a box off by
// a little, so that every count is non-trivial.
SequenceResult Sequence(const std::string& name, double shift)
{
    // Nine ground-truth boxes meet ten tracker boxes. With a shift of 1.5 and an IoU threshold of
    // 0.5 that makes 8 matches, 1 miss (track 2 in frame 1), 2 false positives (tracker 9 in frame
    // 3 and tracker 11) and 1 id switch, when track 1 passes from tracker 7 to 8 in frame 4.
    EvalSequence s = Frames(5);
    for (int f = 1; f <= 5; ++f) {
        Gt(s, f, 1, MotBox{0, 0, 10, 10});
        if (f != 3) Gt(s, f, 2, MotBox{50, 0, 10, 10});
        // A shift of 1.5 leaves an overlap of 8.5 by 10, so the IoU is 85 / 115, about 0.74. The
        // box matches at the low HOTA thresholds and not at the high ones, which keeps the
        // per-threshold arrays from being constant.
        Track(s, f, f < 4 ? 7 : 8, MotBox{shift, 0, 10, 10});
        if (f > 1) Track(s, f, 9, MotBox{50 + shift / 2, 1, 10, 10});
    }
    Track(s, 2, 11, MotBox{200, 200, 5, 5});
    SequenceResult result;
    result.name = name;
    result.frames = 5;
    // The metrics come from Evaluate rather than being filled in by hand, so the counts and the
    // scores derived from them agree with one another.
    result.classes.push_back(ClassResult{"human", Evaluate(s)});
    return result;
}

EvalReport Report(std::vector<SequenceResult> sequences)
{
    EvalReport report;
    // The command line and the input digest are fixed, so two reports built here differ in their
    // sequences alone. The argument with a space shows whether arguments stay apart when written.
    report.commandLine = {"veduz-replay", "--score", "x y"};
    report.inputs.push_back(InputDigest{"gt.txt", "00ff", 12});
    report.sequences = std::move(sequences);
    return report;
}

EvalReport WriteAndRead(const EvalReport& report, veduz_tools_test::ScratchDir* scratch,
                        const std::string& name)
{
    const std::string path = scratch->Write(name, FormatEvalJson(report));
    EvalReport read;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one. After a failed read the caller still gets a report, so it has to
    // check the size before it indexes.
    const Status status = ReadEvalJson(path, &read);
    EXPECT_TRUE(status.ok()) << status.message();
    return read;
}

TEST(EvalReportTest, JsonReadsBackToTheSameCountsAndDocument)
{
    veduz_tools_test::ScratchDir scratch;
    // A shift of 0.7 has no exact binary form, so the sums of the second sequence fill the whole
    // mantissa. Those are the figures compared below, and a writer that rounded them would be
    // caught.
    EvalReport report = Report({Sequence("a", 1.5), Sequence("b", 0.7)});
    // The second sequence keeps its latency unset, so one document holds both a sequence with
    // latency and one without.
    report.sequences[0].hasLatency = true;
    report.sequences[0].latency = LatencyStats{12.5, 40.25, 41};
    report.sequences[0].latencyFrames = 5;
    report.libraryPath = "lib/libVeDuz.so";
    report.libraryVersion = "MotAlgo 1";
    const EvalReport read = WriteAndRead(report, &scratch, "r.json");
    ASSERT_EQ(read.sequences.size(), 2u);
    const MotMetrics& original = report.sequences[1].classes[0].metrics;
    const MotMetrics& back = read.sequences[1].classes[0].metrics;
    // Floating-point figures are compared with EXPECT_EQ, not EXPECT_NEAR: the text form has to
    // give back the very same double.
    EXPECT_EQ(back.hota.tp, original.hota.tp);
    EXPECT_EQ(back.hota.assA, original.hota.assA);
    EXPECT_EQ(back.hota.locA, original.hota.locA);
    EXPECT_EQ(back.clear.iouSum, original.clear.iouSum);
    EXPECT_EQ(back.identity.truePositives, original.identity.truePositives);
    EXPECT_EQ(read.sequences[0].latency.p99, 40.25);
    EXPECT_EQ(read.libraryVersion, "MotAlgo 1");
    // Nothing is lost: the document read back writes out the same.
    EXPECT_EQ(FormatEvalJson(read), FormatEvalJson(report));
}

TEST(EvalReportTest, MergedSplitsCombineToTheSameBitsAsOneReport)
{
    veduz_tools_test::ScratchDir scratch;
    const EvalReport whole = Report({Sequence("a", 1.5), Sequence("b", 0.7), Sequence("c", 2.5)});
    // The parts come in the order c, b, a while the whole report has a, b, c. Adding doubles in
    // another order can change the last bits, so the equality below holds only if the combination
    // does not depend on the order.
    const std::vector<std::pair<std::string, EvalReport>> parts = {
        {"c.json", WriteAndRead(Report({Sequence("c", 2.5)}), &scratch, "c.json")},
        {"ab.json",
         WriteAndRead(Report({Sequence("b", 0.7), Sequence("a", 1.5)}), &scratch, "ab.json")},
    };
    EvalReport merged;
    ASSERT_TRUE(MergeEvalReports(parts, false, &merged).ok());
    const auto a = CombineSequences(whole.sequences);
    const auto b = CombineSequences(merged.sequences);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].metrics.hota.assA, b[0].metrics.hota.assA);
    EXPECT_EQ(a[0].metrics.hota.locA, b[0].metrics.hota.locA);
    EXPECT_EQ(a[0].metrics.Hota().hota, b[0].metrics.Hota().hota);
    EXPECT_EQ(a[0].metrics.clear.misses, b[0].metrics.clear.misses);
    // Compares the text from the last "COMBINED" to the end, because the sequence rows before it
    // may stand in another order. Were the row absent, rfind would give npos and substr would
    // throw.
    const std::string csvTail = [](const std::string& csv) {
        return csv.substr(csv.rfind("COMBINED"));
    }(FormatEvalCsv(whole));
    EXPECT_EQ(FormatEvalCsv(merged).substr(FormatEvalCsv(merged).rfind("COMBINED")), csvTail);
}

TEST(EvalReportTest, MergeRefusesASequenceGivenTwiceNamingBothFiles)
{
    // The names are mere labels for the error message here; the reports go to the merge straight
    // from memory and no file is written. The clash is between the two sequences called "a".
    const std::vector<std::pair<std::string, EvalReport>> parts = {
        {"first.json", Report({Sequence("a", 1)})}, {"second.json", Report({Sequence("a", 1)})}};
    EvalReport merged;
    const Status status = MergeEvalReports(parts, false, &merged);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("second.json"), std::string::npos) << status.message();
    EXPECT_NE(status.message().find("first.json"), std::string::npos) << status.message();
}

TEST(EvalReportTest, TableAndCsvHaveARowPerSequenceAndCombined)
{
    // The comma in "b,2" would split the cell in two, so the CSV has to quote that name.
    const EvalReport report = Report({Sequence("a", 1.5), Sequence("b,2", 0.7)});
    const auto rows = EvalTableRows(report);
    // Two sequences and the combination make three rows. With a single class the table labels
    // carry no class name, whereas the CSV rows below still have their class column.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].first, "COMBINED");
    const std::string csv = FormatEvalCsv(report);
    EXPECT_EQ(csv.find("sequence,class,HOTA,DetA,AssA,LocA"), 0u);
    EXPECT_NE(csv.find("\n\"b,2\",human,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nCOMBINED,human,"), std::string::npos);
    // A benchmark of one sequence still has its combined row.
    EXPECT_EQ(EvalTableRows(Report({Sequence("a", 1)})).back().first, "COMBINED");
}

TEST(EvalReportTest, JsonAndCsvHoldEveryFigureOfTheOfficialEvaluator)
{
    veduz_tools_test::ScratchDir scratch;
    const EvalReport report = Report({Sequence("a", 1.5)});
    const std::string path = scratch.Write("r.json", FormatEvalJson(report));
    JsonValue doc;
    ASSERT_TRUE(ParseJson(veduz_tools_test::ReadText(path), path, &doc).ok());
    const JsonValue& row = doc.Find("combined")->Find("classes")->items.at(0);
    // The expected figures are combined afresh from the sequences, so the document is checked
    // against the metrics and not against itself.
    const MotMetrics m = CombineSequences(report.sequences).at(0).metrics;
    // Every float of the official summary, as a percentage.
    for (const OfficialField& f : OfficialSummaryFields(m)) {
        // Fields that are not percentages are counts, or figures under other names; a selection of
        // them is looked up separately below.
        if (!f.percent) continue;
        const JsonValue* score = row.Find("scores")->Find(f.name);
        ASSERT_NE(score, nullptr) << f.name;
        // The expected side repeats the multiplication by 100 on the same double, so exact
        // equality is fair; dividing the written score by 100 instead could be off in the last
        // bit.
        EXPECT_EQ(score->number, 100.0 * f.value) << f.name;
    }
    EXPECT_EQ(row.Find("scores")->Find("FP_per_frame")->number, m.Clear().fpPerFrame);
    EXPECT_EQ(row.Find("scores")->Find("MOTAL")->number, 100.0 * m.Clear().motal);
    // The curves as fractions.
    const HotaCurve curve = ComputeHotaCurve(m.hota);
    for (const char* name :
         {"HOTA", "DetA", "AssA", "DetRe", "DetPr", "AssRe", "AssPr", "LocA", "OWTA"})
        ASSERT_EQ(row.Find("perAlpha")->Find(name)->items.size(), 19u) << name;
    // Index 9 is threshold 0.5, as the thresholds start at 0.05 and rise by 0.05. The value is
    // compared without the factor 100 that the scores have.
    EXPECT_EQ(row.Find("perAlpha")->Find("OWTA")->items[9].number, curve.owta[9]);
    const JsonValue& counts = *row.Find("counts");
    EXPECT_EQ(counts.Find("fragmentations")->number, m.clear.fragmentations);
    EXPECT_EQ(counts.Find("clearFrames")->number, 5);
    // The tracker ids are 7, 8, 9 and 11. Id 11 counts as a track although it has a single box
    // that matches nothing.
    EXPECT_EQ(counts.Find("trackerTracks")->number, 4);
    // The CSV: a column per scalar figure, the same bits as the JSON.
    const std::string csv = FormatEvalCsv(report);
    std::vector<std::string> columns;
    // Cuts the header line at its commas, which works because the names looked up contain none.
    // Whole cells are compared, so "CLR_F1" cannot be satisfied by a longer name that contains it.
    std::istringstream header(csv.substr(0, csv.find('\n')));
    for (std::string column; std::getline(header, column, ',');) columns.push_back(column);
    for (const char* name :
         {"OWTA", "HOTALocA(0)", "MODA",  "CLR_Re",       "CLR_Pr", "CLR_F1", "MTR",        "PTR",
          "MLR",  "sMOTA",       "MOTAL", "FP_per_frame", "CLR_TP", "Frag",   "CLR_Frames", "IDTP",
          "IDFN", "IDFP",        "Dets",  "GT_Dets",      "IDs",    "GT_IDs", "Frames"}) {
        EXPECT_NE(std::find(columns.begin(), columns.end(), name), columns.end()) << name;
    }
    // The commas on both sides make sure that the figure fills a cell, and is not the beginning or
    // end of a longer number.
    EXPECT_NE(csv.find("," + ShortestRoundTrip(row.Find("scores")->Find("MOTAL")->number) + ","),
              std::string::npos);
}

TEST(EvalReportTest, SeveralClassesGetAnAllRowInTheTableTheJsonAndTheCsv)
{
    SequenceResult s = Sequence("a", 1.5);
    // The second class borrows the metrics of another shift, so the two classes differ in overlap
    // but have equal numbers of boxes.
    s.classes.push_back(ClassResult{"cat", Sequence("a", 0.7).classes[0].metrics});
    const EvalReport report = Report({s});
    const auto rows = EvalTableRows(report);
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.first);
    // Classes keep the order in which they were added, "all" follows them, and the combination
    // repeats the pattern: (2 classes + 1) * 2 = 6 rows.
    EXPECT_EQ(names, (std::vector<std::string>{"a human", "a cat", "a all", "COMBINED human",
                                               "COMBINED cat", "COMBINED all"}));
    // Nine ground-truth boxes in each class, so "all" has 18.
    EXPECT_EQ(rows[2].second.clear.gtBoxes,
              rows[0].second.clear.gtBoxes + rows[1].second.clear.gtBoxes);
    // Even within one sequence, "all" is a combination of classes and is marked as such. The kind
    // of row matters: without ground truth a sequence's own row and a combined one give different
    // MOTA.
    EXPECT_EQ(rows[2].second.row, MetricsRow::Combined);
    const std::string json = FormatEvalJson(report);
    EXPECT_NE(json.find("\"all\": {"), std::string::npos);
    const std::string csv = FormatEvalCsv(report);
    EXPECT_NE(csv.find("\na,all,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\nCOMBINED,all,"), std::string::npos) << csv;
    // Read back, "all" is made again from the classes, not read.
    veduz_tools_test::ScratchDir scratch;
    const EvalReport read = WriteAndRead(report, &scratch, "all.json");
    // Two and not three: had "all" been read as a class, it would be counted again in the next
    // "all".
    ASSERT_EQ(read.sequences.at(0).classes.size(), 2u);
    EXPECT_EQ(FormatEvalJson(read), json);
}

// Changes a valid document's text.
struct Corruption {
    const char* name;
    // The first occurrence of this text is replaced, so it must match the writer's spacing
    // exactly, such as the blank after a colon.
    const char* from;
    const char* to;
    // A fragment of the expected message, specific enough that a refusal for some other reason
    // fails the case.
    const char* error;
};
VEDUZ_PRINT_CASE_NAME(Corruption)

class EvalReportRejectTest : public ::testing::TestWithParam<Corruption> {};

TEST_P(EvalReportRejectTest, RefusesTheFileByName)
{
    veduz_tools_test::ScratchDir scratch;
    std::string text = FormatEvalJson(Report({Sequence("a", 1.5)}));
    const Corruption& c = GetParam();
    const auto at = text.find(c.from);
    // If the writer's format changes and the text is no longer there, the case must fail here
    // rather than go on with an undamaged document.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    const std::string path = scratch.Write("bad.json", text);
    EvalReport report;
    const Status status = ReadEvalJson(path, &report);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(path), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(c.error), std::string::npos) << status.message();
}

// Apart from "Truncated", which leaves a value without its key, the edits keep the JSON
// well-formed, so the reader's own checks must refuse them. "FractionalCount" puts 0.5 before the
// digit, turning 1 into 0.51. "ExtraThreshold" makes 20 values out of 19. "WrongType" moves the
// old array under the key "y", so that "classes" becomes an object while the brackets still
// balance.
const Corruption kCorruptions[] = {
    {"OtherSchema", "veduz-eval/2", "veduz-eval/1", "schema 'veduz-eval/1' is not veduz-eval/2"},
    {"NoSchema", "\"schema\"", "\"scheme\"", "no schema field"},
    {"Truncated", "\"combined\"", "", "not valid JSON"},
    {"MissingCount", "\"misses\"", "\"missed\"", "member 'misses' is missing"},
    {"NegativeCount", "\"gtTracks\": ", "\"gtTracks\": -", "'gtTracks' is not a count"},
    {"FractionalCount", "\"idSwitches\": ", "\"idSwitches\": 0.5", "'idSwitches' is not a count"},
    {"ExtraThreshold", "\"tp\": [", "\"tp\": [0, ", "'tp' does not hold one value per threshold"},
    {"WrongType", "\"classes\": [", "\"classes\": {\"x\": 1}, \"y\": [",
     "member 'classes' is missing or of the wrong type"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EvalReportRejectTest, ::testing::ValuesIn(kCorruptions),
                         veduz_tools_test::CaseName<Corruption>);

}  // namespace
}  // namespace veduz_tools
