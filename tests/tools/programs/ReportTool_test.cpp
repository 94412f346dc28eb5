// veduz-replay --events and --report as a user runs them: the events of a
// scored file and of a whole benchmark add up to the figures of the JSON
// written beside them, and the page carries that JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "ToolRunner.h"
#include "ToolTestFiles.h"
#include "common/Base64.h"
#include "common/Json.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::ReadText;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

const std::string kData = VEDUZ_MOT_DATA;

// Per sequence, the counts column of the events CSV summed by event.
std::map<std::string, std::map<std::string, long>> SumEvents(const std::string& csv)
{
    // One total per sequence and event name. The first row of a pair creates its entry at zero, so
    // rows "missed" with counts 3 and 4 for the same sequence end as 7. An event with no row has
    // no entry at all, and at() in ExpectEventsMatchFigures would then throw.
    std::map<std::string, std::map<std::string, long>> sums;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        // Splits at each comma with no regard for quotes, so a comma inside a name shows up as a
        // wrong field count.
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        EXPECT_EQ(fields.size(), 11u) << line;
        // EXPECT_EQ above only records the failure and goes on; this check keeps a short row from
        // being indexed out of bounds.
        if (fields.size() == 11) sums[fields[0]][fields[2]] += std::stol(fields[10]);
    }
    return sums;
}

JsonValue ReadJson(const std::string& path)
{
    JsonValue doc;
    const Status status = ParseJson(ReadText(path), path, &doc);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
    // returns a JsonValue cannot do.
    EXPECT_TRUE(status.ok()) << status.message();
    return doc;
}

long Count(const JsonValue& classEntry, const char* name)
{
    // Both lookups are dereferenced unchecked, so the entry must have "counts" and the named
    // figure in it. The cast gives the type of the CSV sums.
    return static_cast<long>(classEntry.Find("counts")->Find(name)->number);
}

// Every sequence's events add up to its IDSW, FP, FN and IDTP.
void ExpectEventsMatchFigures(const JsonValue& doc, const std::string& csv)
{
    const auto sums = SumEvents(csv);
    const auto& sequences = doc.Find("sequences")->items;
    // Without this an empty list would pass, as the loop would check nothing. A fatal failure here
    // leaves only this helper; the calling test goes on.
    ASSERT_FALSE(sequences.empty());
    for (const JsonValue& s : sequences) {
        const std::string name = s.Find("name")->text;
        // Only the first class entry is compared, while SumEvents adds up all rows of a sequence,
        // so the two agree only where the rows belong to that one class.
        const JsonValue& c = s.Find("classes")->items.at(0);
        // Makes sure that sums.at(name) below finds its entry.
        ASSERT_EQ(sums.count(name), 1u) << name;
        const auto& sum = sums.at(name);
        EXPECT_EQ(sum.at("id switch"), Count(c, "idSwitches")) << name;
        EXPECT_EQ(sum.at("false positive"), Count(c, "falsePositives")) << name;
        EXPECT_EQ(sum.at("missed"), Count(c, "misses")) << name;
        EXPECT_EQ(sum.at("identity match"), Count(c, "idTruePositives")) << name;
        ASSERT_NE(c.Find("events"), nullptr) << name;
        // The JSON's own list is held to the same figure as the CSV: a count of 3 needs three
        // items here and rows that sum to 3 there.
        EXPECT_EQ(static_cast<long>(c.Find("events")->Find("idSwitches")->items.size()),
                  Count(c, "idSwitches"));
    }
}

// The text of the page's <script type="application/json" id="..."> block.
std::string Block(const std::string& page, const std::string& id)
{
    // Matched to the character, so the page must write the attributes in this order and with these
    // quotes.
    const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
    const std::size_t from = page.find(open);
    if (from == std::string::npos) return std::string();
    const std::size_t begin = from + open.size();
    // The block ends at the first closing tag after its start, so the JSON must not contain that
    // text itself. If there is no closing tag, the length becomes huge and substr stops at the end
    // of the page.
    return page.substr(begin, page.find("</script>", begin) - begin);
}

TEST(ReportToolTest, ScoredFilesEventsAddUpAndThePageCarriesTheJson)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const auto run = RunTool(VEDUZ_REPLAY_TOOL,
                             {"--score", kData + "/trackers/MOT17-train/Lif_T/data/MOT17-05.txt",
                              kData + "/gt/MOT17-train/MOT17-05", "-o", dir + "/out", "--json",
                              dir + "/r.json", "--events", dir + "/e.csv", "--report"},
                             dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("report    " + dir + "/out/MOT17-05.report.html\n"), std::string::npos)
        << run.out;
    ExpectEventsMatchFigures(ReadJson(dir + "/r.json"), ReadText(dir + "/e.csv"));
    const std::string page = ReadText(dir + "/out/MOT17-05.report.html");
    // Compared as text, not as parsed JSON, so the events and figures matched above hold for the
    // page too.
    EXPECT_EQ(Block(page, "veduz-eval"), ReadText(dir + "/r.json"));
    JsonValue data;
    ASSERT_TRUE(ParseJson(Block(page, "veduz-data"), "data", &data).ok());
    EXPECT_EQ(data.Find("schema")->text, "veduz-report/1");
    const JsonValue& sequence = data.Find("sequences")->items.at(0);
    EXPECT_EQ(sequence.Find("frames")->number, 837);
    // Images go into the page only on request; this run has no --report-images.
    EXPECT_EQ(sequence.Find("images")->type, JsonValue::Type::Null);
}

// A page with its images embedded travels: a frame's file that is a link to
// some other file (a key, a password file) must not go into it.
TEST(ReportToolTest, EmbeddedPageTakesOnlyFilesThatAreImages)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string secret = scratch.Write("secret.txt", "the key to everything\n");
    scratch.Write("seq/seqinfo.ini",
                  "[Sequence]\nimDir=img1\nframeRate=5\nseqLength=2\nimWidth=64\nimHeight=48\n"
                  "imExt=.png\n");
    scratch.Write("seq/gt/gt.txt", "1,1,5,5,20,30,1\n2,1,6,5,20,30,1\n");
    scratch.Write("result.txt", "1,4,5,5,20,30,1,-1,-1,-1\n");
    // Just the eight bytes of the PNG signature, with no picture behind them: what the tool
    // accepts here is the start of the file. None of the bytes is zero, so building the string
    // from a literal keeps them all.
    const std::string png = "\x89PNG\r\n\x1a\n";
    scratch.Write("seq/img1/000001.png", png);
    std::filesystem::create_symlink(secret, dir + "/seq/img1/000002.png");
    const auto run = RunTool(
        VEDUZ_REPLAY_TOOL,
        {"--score", dir + "/result.txt", dir + "/seq", "-o", dir + "/out", "--report-images"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    JsonValue data;
    // The page is named after the result file, result.txt, not after the sequence folder, seq.
    const std::string page = ReadText(dir + "/out/result.report.html");
    ASSERT_TRUE(ParseJson(Block(page, "veduz-data"), "data", &data).ok());
    const JsonValue& sequence = data.Find("sequences")->items.at(0);
    EXPECT_EQ(sequence.Find("imagesNote")->text,
              "1 of 2 frames from img1/, embedded (1 left out: no image)");
    const auto& images = sequence.Find("images")->items;
    // A frame left out keeps its place as a null, so index 1 still stands for frame 2.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].text, "data:image/png;base64," + Base64(png));
    EXPECT_EQ(images[1].type, JsonValue::Type::Null);
    // Base64 turns each 3 bytes into 4 characters. These 21 bytes give 28 characters without
    // padding, which are also the first 28 of the encoded file, though the file ends in a newline
    // as well. The search would therefore find the text if the link had been followed.
    EXPECT_EQ(page.find(Base64("the key to everything")), std::string::npos);
}

TEST(ReportToolTest, JsonHoldsNoEventsWithoutAnEventsFile)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const auto run = RunTool(
        VEDUZ_REPLAY_TOOL,
        {"--score", kData + "/trackers/MOT15-train/CEM/data/TUD-Campus.txt",
         kData + "/gt/MOT15-train/TUD-Campus", "-o", dir, "--json", dir + "/r.json", "--report"},
        dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The quotes are part of the search, so only a key or string of exactly this name counts.
    EXPECT_EQ(ReadText(dir + "/r.json").find("\"events\""), std::string::npos);
    // The page has them all the same.
    EXPECT_NE(Block(ReadText(dir + "/TUD-Campus.report.html"), "veduz-eval").find("\"events\""),
              std::string::npos);
}

TEST(ReportToolTest, BenchmarkRunsEventsAddUpToEachSequencesFigures)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const auto run = RunTool(VEDUZ_REPLAY_TOOL,
                             {kData + "/gt", "--benchmark", "MOT15-train", "-o", dir + "/runs",
                              "--no-progress", "--library", VEDUZ_LIBRARY, "-j", "2", "--json",
                              dir + "/r.json", "--events", dir + "/e.csv", "--report"},
                             dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectEventsMatchFigures(ReadJson(dir + "/r.json"), ReadText(dir + "/e.csv"));
    const std::string page = ReadText(dir + "/runs/veduz/report.html");
    JsonValue data;
    ASSERT_TRUE(ParseJson(Block(page, "veduz-data"), "data", &data).ok());
    // Fatal, because the next line reads the second item.
    ASSERT_EQ(data.Find("sequences")->items.size(), 2u);
    EXPECT_EQ(data.Find("sequences")->items[1].Find("name")->text, "TUD-Stadtmitte");
}

}  // namespace
}  // namespace veduz_tools
