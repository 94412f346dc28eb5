// The events as files: the CSV's rows and the JSON member, on a sequence
// that has one event of every kind.
#include "eval/ErrorEventFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EvalFixtures.h"
#include "eval/ScoredClass.h"

namespace veduz_tools {
namespace {

// gt 1: tracker 5 in frames 1-2, missed in frame 3 under tracker 7 at IoU
// 1/3, then tracker 6 (a fragmentation and a switch); gt 2 is never matched.
ErrorEvents EveryKind()
{
    namespace t = veduz_tools_test;
    EvalSequence s = t::Frames(4);
    for (int f = 1; f <= 4; ++f) t::Gt(s, f, 1, t::kBoxA);
    t::Track(s, 1, 5, t::kBoxA);
    t::Track(s, 2, 5, t::kBoxA);
    t::Track(s, 3, 7, MotBox{5, 0, 10, 10});
    t::Track(s, 4, 6, t::kBoxA);
    t::Gt(s, 4, 2, t::kBoxB);
    MatchRecord record;
    Evaluate(s, kDefaultMatchThreshold, &record);
    return FindErrorEvents(s, record);
}

TEST(ErrorEventFilesTest, CsvHasOneRowPerEventWithWhatItCounts)
{
    EvalReport report;
    SequenceResult s;
    s.name = "street, north";
    ClassResult c;
    c.className = "human";
    c.events = std::make_shared<const ErrorEvents>(EveryKind());
    s.classes.push_back(c);
    s.classes.push_back(ClassResult{"cat", MotMetrics()});  // no events: no rows
    report.sequences.push_back(s);
    EXPECT_EQ(FormatErrorEventsCsv(report),
              "sequence,class,event,first frame,last frame,gt id,tracker id,tracker id "
              "before,best IoU,covered,count\n"
              "\"street, north\",human,id switch,4,4,1,6,5,,,1\n"
              "\"street, north\",human,fragmentation,3,3,1,,,,,1\n"
              "\"street, north\",human,false positive,3,3,,7,,0.3333333333333333,,1\n"
              "\"street, north\",human,missed,3,3,1,7,,0.3333333333333333,yes,1\n"
              "\"street, north\",human,missed,4,4,2,,,0,no,1\n"
              "\"street, north\",human,identity match,1,4,1,5,,,,2\n"
              "\"street, north\",human,identity match,4,4,2,,,,,0\n");
}

// A folder named in Latin-1 or with a line break: the events name it as the
// result CSV does, so that the file stays UTF-8 and its rows join that one's.
TEST(ErrorEventFilesTest, CsvNamesSequencesAsTheResultCsvDoes)
{
    EvalReport report;
    SequenceResult s;
    s.name = "caf\xe9\nnord, \"2\"";
    ClassResult c;
    c.className = "human";
    c.events = std::make_shared<const ErrorEvents>(EveryKind());
    s.classes.push_back(c);
    report.sequences.push_back(s);

    const std::string events = FormatErrorEventsCsv(report);
    const std::string quoted = "\"caf??nord, \"\"2\"\"\"";
    EXPECT_EQ(events.substr(events.find('\n') + 1, quoted.size() + 7), quoted + ",human,")
        << events;
    EXPECT_EQ(events.find('\xe9'), std::string::npos) << events;
    const std::string results = FormatEvalCsv(report);
    EXPECT_NE(results.find("\n" + quoted + ",human,"), std::string::npos) << results;
}

TEST(ErrorEventFilesTest, JsonMemberReadsBackWithNullsForWhatIsAbsent)
{
    JsonWriter w;
    w.BeginObject();
    WriteErrorEventsJson(EveryKind(), &w);
    w.EndObject();
    JsonValue doc;
    ASSERT_TRUE(ParseJson(w.text(), "events.json", &doc).ok()) << w.text();
    const JsonValue* events = doc.Find("events");
    ASSERT_NE(events, nullptr);
    const JsonValue& sw = events->Find("idSwitches")->items.at(0);
    EXPECT_EQ(sw.Find("frame")->number, 4);
    EXPECT_EQ(sw.Find("trackerIdBefore")->number, 5);
    EXPECT_EQ(sw.Find("trackerId")->number, 6);
    const JsonValue& gap = events->Find("fragmentations")->items.at(0);
    EXPECT_EQ(gap.Find("firstFrame")->number, 3);
    const auto& misses = events->Find("misses")->items;
    ASSERT_EQ(misses.size(), 2u);
    EXPECT_EQ(misses[0].Find("covered")->type, JsonValue::Type::Bool);
    EXPECT_TRUE(misses[0].Find("covered")->boolean);
    EXPECT_EQ(misses[0].Find("bestTrackerId")->number, 7);
    EXPECT_EQ(misses[1].Find("bestTrackerId")->type, JsonValue::Type::Null);
    const auto& identity = events->Find("identityMatches")->items;
    ASSERT_EQ(identity.size(), 2u);
    EXPECT_EQ(identity[0].Find("trackerId")->number, 5);
    EXPECT_EQ(identity[0].Find("idTruePositives")->number, 2);
    EXPECT_EQ(identity[1].Find("trackerId")->type, JsonValue::Type::Null);
    EXPECT_EQ(events->Find("falsePositives")->items.at(0).Find("trackerId")->number, 7);
}

}  // namespace
}  // namespace veduz_tools
