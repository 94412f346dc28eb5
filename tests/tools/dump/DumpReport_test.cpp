// A dump's boxes as JSON, whatever scores the host passed.
#include "dump/DumpReport.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/Json.h"

namespace veduz_tools {
namespace {

TEST(DumpReportTest, NonFiniteScoresAreNullAndTheJsonParses)
{
    DumpRecord record;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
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

}  // namespace
}  // namespace veduz_tools
