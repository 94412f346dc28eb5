// The result files' JSON: numbers that read back bit for bit, escaping, and
// malformed documents refused with their line.
#include "common/Json.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

TEST(JsonTest, NumbersReadBackBitForBit)
{
    // Values that expose lost digits: 0.05 + 2 * 0.05 is 0.15000000000000002 as a double, so fewer
    // than 17 significant digits would read back as a neighbour. The extremes test large and small
    // exponents.
    const double values[] = {0.0,    0.1,     1.0 / 3.0, 0.05 + 2 * 0.05,      100.0 * 2 / 3,
                             1e-300, DBL_MAX, -DBL_MIN,  123456789012345678.0, 39.995709128847871};
    JsonWriter w;
    // 9007199254740992 is 2^53. Up to there a double holds every integer exactly, so the value
    // survives being read back as a number.
    w.BeginObject().Key("values").NumberRow(values).Key("huge").Integer(9007199254740992L);
    w.Key("nan").Number(std::nan("")).EndObject();
    JsonValue doc;
    const Status parsed = ParseJson(w.text(), "doc.json", &doc);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    const JsonValue* row = doc.Find("values");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->items.size(), std::size(values));
    for (std::size_t k = 0; k < row->items.size(); ++k) {
        // Exact equality on purpose; a tolerance would hide a wrong last digit.
        EXPECT_EQ(row->items[k].number, values[k]) << w.text();
    }
    EXPECT_EQ(doc.Find("huge")->number, 9007199254740992.0);
    // Not a JSON number: written as null rather than as invalid text.
    EXPECT_EQ(doc.Find("nan")->type, JsonValue::Type::Null);
    // The fewest digits that still read back the same, not the longer expansion of the stored
    // double.
    EXPECT_EQ(ShortestRoundTrip(0.1), "0.1");
}

TEST(JsonTest, StringsAreEscapedAndReadBack)
{
    const std::string text = "a \"quoted\" back\\slash\nnew line\ttab \x01 end";
    JsonWriter w;
    // The empty string is written too, to show that it stays an item of its own.
    w.BeginArray().String(text).String("").EndArray();
    JsonValue doc;
    ASSERT_TRUE(ParseJson(w.text(), "doc.json", &doc).ok()) << w.text();
    ASSERT_EQ(doc.items.size(), 2u);
    EXPECT_EQ(doc.items[0].text, text);
    EXPECT_EQ(doc.items[1].text, "");
    JsonValue unicode;
    ASSERT_TRUE(ParseJson("\"caf\\u00e9 \\u20ac \\/\"", "u.json", &unicode).ok());
    EXPECT_EQ(unicode.text, "caf\xc3\xa9 \xe2\x82\xac /");
    // Beyond the basic plane, as Python's json writes it by default.
    JsonValue pair;
    // Each pair of escapes joins into one character: d83d de00 gives 0x10000 + 0x3d * 0x400 +
    // 0x200 = U+1F600, four bytes in UTF-8. The other two pairs are the ends of the range, U+10000
    // and U+10FFFF, the first in upper-case hex.
    ASSERT_TRUE(
        ParseJson("\"\\ud83d\\ude00 \\uD800\\uDC00 \\udbff\\udfff\"", "p.json", &pair).ok());
    EXPECT_EQ(pair.text, "\xf0\x9f\x98\x80 \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf");
}

// A folder name may be Latin-1 or cut bytes: the JSON stays UTF-8, each
// byte that is no character standing as U+FFFD, every character kept, and
// what is read back writes out the same.
TEST(JsonTest, BytesThatAreNoUtf8BecomeReplacementCharacters)
{
    // Some literals are split before an "e" because a hex escape would otherwise take that letter
    // as another digit. The count of EF BF BD groups matters: a character cut to two bytes gives
    // two of them, not one.
    const struct {
        const char* raw;
        const char* quoted;
    } kCases[] = {
        {"Stra\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"Stra\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"Stra\xdf"
         "e",
         "\"Stra\xef\xbf\xbd"
         "e\""},                                                       // Latin-1
        {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                  // a character cut short
        {"\x80x", "\"\xef\xbf\xbdx\""},                                // a lone continuation byte
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                  // an overlong '/'
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // a surrogate
        {"\xf4\x90\x80\x80",
         "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // beyond U+10FFFF
        {"\xff\n", "\"\xef\xbf\xbd\\n\""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(JsonQuote(c.raw), c.quoted) << c.raw;
        JsonValue doc;
        ASSERT_TRUE(ParseJson(JsonQuote(c.raw), "doc.json", &doc).ok()) << c.raw;
        // The replacement characters are valid UTF-8 by now, so a second pass must not change them
        // again.
        EXPECT_EQ(JsonQuote(doc.text), c.quoted) << "read back, it writes out the same";
    }
}

TEST(JsonTest, WriterLaysOutNestedValuesAsValidJson)
{
    // Empty arrays and objects stay on one line, filled ones put each item on its own line two
    // spaces deeper, and the text ends with a newline. The expected string fixes this layout
    // exactly.
    JsonWriter w;
    w.BeginObject().Key("empty").BeginArray().EndArray().Key("list").BeginArray();
    w.BeginObject().Key("flag").Null().EndObject().Integer(-3).EndArray();
    w.Key("none").BeginObject().EndObject().EndObject();
    EXPECT_EQ(
        w.text(),
        "{\n  \"empty\": [],\n  \"list\": [\n    {\n      \"flag\": null\n    },\n    -3\n  ],\n"
        "  \"none\": {}\n}\n");
    JsonValue doc;
    EXPECT_TRUE(ParseJson(w.text(), "doc.json", &doc).ok());
}

struct BadJson {
    const char* name;
    // A std::string, since NulByte holds a zero byte that would end a plain C string.
    std::string text;
    const char* error;  // expected in the message, with the line
};
VEDUZ_PRINT_CASE_NAME(BadJson)

class JsonRejectTest : public ::testing::TestWithParam<BadJson> {};

// The error is looked for as a fragment. The first three cases spell out file and line, the others
// only the reason.
TEST_P(JsonRejectTest, FailsNamingFileAndLine)
{
    JsonValue doc;
    const Status status = ParseJson(GetParam().text, "r.json", &doc);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(GetParam().error), std::string::npos) << status.message();
}

const BadJson kBadJson[] = {
    {"Empty", "", "r.json:1: not valid JSON: unexpected end of file"},
    {"Truncated", "{\n\"a\": [1, 2", "r.json:2: not valid JSON: unterminated array"},
    {"TrailingText", "{}\n}", "r.json:2: not valid JSON: unexpected text after the document"},
    {"BadNumber", "[1.2.3]", "bad number '1.2.3'"},
    {"HugeNumber", "[1e999]", "bad number '1e999'"},
    {"BareWord", "[nope]", "expected a value"},
    {"UnterminatedString", "[\"abc", "unterminated string"},
    {"ControlCharacter", "[\"a\nb\"]", "control character in a string"},
    {"BadEscape", "[\"\\q\"]", "bad escape"},
    {"Surrogate", "[\"\\ud800\"]", "surrogate"},
    {"LowSurrogateAlone", "[\"\\udc00\"]", "surrogate"},
    {"HighSurrogateBeforeText", "[\"\\ud83dx\"]", "surrogate"},
    {"TwoHighSurrogates", "[\"\\ud83d\\ud83d\"]", "surrogate"},
    {"LowSurrogateCutShort", "[\"\\ud83d\\ude0\"]", "bad \\u escape"},
    {"MissingColon", "{\"a\" 1}", "expected ':'"},
    {"MissingName", "{1: 2}", "expected a member name"},
    {"MissingComma", "[1 2]", "expected ',' or ']'"},
    {"NestedTooDeeply", std::string(100, '[') + std::string(100, ']'), "nested too deeply"},
    {"NulByte", std::string("[1,\0 2]", 7), "expected a value"},
};

INSTANTIATE_TEST_SUITE_P(Cases, JsonRejectTest, ::testing::ValuesIn(kBadJson),
                         veduz_tools_test::CaseName<BadJson>);

}  // namespace
}  // namespace veduz_tools
