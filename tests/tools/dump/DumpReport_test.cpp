// A dump's boxes as JSON, whatever scores the host passed.
#include "dump/DumpReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "common/Json.h"

namespace veduz_tools {
namespace {

// Formats dump records as JSON and parses the text again, so the report is checked as a reader
// would see it. Scores must survive the trip as the same float, and those that JSON has no number
// for must become null without spoiling the entries around them.
TEST(DumpReportTest, NonFiniteScoresAreNullAndTheJsonParses)
{
    DumpRecord record;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One ordinary score comes first, to show that it stays a number beside the others.
    for (float conf : {0.5f, nan, inf, -inf}) record.input.push_back({1, 2, 3, 4, conf, 9});
    record.output.push_back({1, 2, 3, 4, nan, 1});

    JsonValue json;
    ASSERT_TRUE(ParseJson(FormatDumpJson("d.bin", record), "d.json", &json).ok());
    const JsonValue* input = json.Find("input");
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->items.size(), 4u);
    EXPECT_EQ(input->items[0].Find("conf")->number, 0.5);
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(input->items[k].Find("conf")->type, JsonValue::Type::Null) << k;
        EXPECT_EQ(input->items[k].Find("id")->number, 9);
    }
    EXPECT_EQ(json.Find("output")->items[0].Find("conf")->type, JsonValue::Type::Null);
}

// A score of six decimals stays as short as it was; one that six digits do
// not tell from its neighbours gets the digits it needs.
TEST(DumpReportTest, ScoresReadBackToTheStoredFloat)
{
    DumpRecord record;
    // The second score is the very next float after the first, so printing both with six digits
    // would make them equal.
    const float scores[] = {
        0.457578f,   std::nextafter(0.457578f, 1.0f),          0.9f,
        1.0f / 3.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
        -0.0f};
    for (float conf : scores) record.input.push_back({1, 2, 3, 4, conf, 9});

    const std::string text = FormatDumpJson("d.bin", record);
    JsonValue json;
    ASSERT_TRUE(ParseJson(text, "d.json", &json).ok());
    const JsonValue* input = json.Find("input");
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->items.size(), std::size(scores));
    for (std::size_t k = 0; k < std::size(scores); ++k) {
        const double read = input->items[k].Find("conf")->number;
        // The parser yields a double, so the value is narrowed to float before it is compared
        // exactly.
        EXPECT_EQ(static_cast<float>(read), scores[k]) << k << " " << read;
    }
    // The closing brace is part of the search, so further digits after the short form would fail.
    EXPECT_NE(text.find("\"conf\": 0.457578}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"conf\": 0.9}"), std::string::npos) << text;
}

}  // namespace
}  // namespace veduz_tools
