// veduz-replay --combine on result files that must not become figures:
// impossible counts, things counted twice, results of different origins or
// thresholds, files too large or not files, and names that would move the
// terminal; each refused with the file and the member named, exit status
// 1, and nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReplayRun.h"
#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::Expand;
using veduz_tools_test::ReadText;
using veduz_tools_test::Replay;
using veduz_tools_test::ScratchDir;

// Must hold the trees "trackers" and "gt", each with a MOT15-train split; one test also needs
// MOT17-train.
const std::string kData = VEDUZ_MOT_DATA;

// CEM's result on one MOT15 sequence scored into name.json.
std::string Scored(const ScratchDir& scratch, const std::string& sequence, const std::string& name,
                   const std::vector<std::string>& extra = {})
{
    const std::string path = scratch.path().string() + "/" + name + ".json";
    std::vector<std::string> args = {"--score",
                                     kData + "/trackers/MOT15-train/CEM/data/" + sequence + ".txt",
                                     kData + "/gt/MOT15-train/" + sequence, "--json", path};
    // Extra options such as --name or --threshold go last, after the standard arguments.
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = Replay(args, scratch);
    // Not ASSERT_EQ: GoogleTest's fatal checks return without a value, so they cannot stand in a
    // function that returns a string. After a failed run the path is returned all the same, and
    // the caller's checks fail in turn.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return path;
}

// The combination of a.json and b.json fails with the message, leaving no file.
void ExpectRefused(const ScratchDir& scratch, const std::vector<std::string>& files,
                   const std::string& message)
{
    const std::string dir = scratch.path().string();
    // Both outputs are requested so that their absence below means something. The files keep the
    // caller's order, which matters: the messages name the file that conflicts and then the
    // earlier one it conflicts with.
    std::vector<std::string> args = {"--combine", "--json", dir + "/all.json", "--csv",
                                     dir + "/all.csv"};
    args.insert(args.end(), files.begin(), files.end());
    const auto run = Replay(args, scratch);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(Expand(message, dir)), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("COMBINED"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir + "/all.json"));
    EXPECT_FALSE(fs::exists(dir + "/all.csv"));
}

// Changes the first occurrence only. When from is not there the check fails and the text comes
// back unchanged, so a change in the tool's output shows up here as a missing pattern and not as a
// puzzling pass or refusal later.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // std::string::replace throws when it is given npos as a position, hence the guard after the
    // check that has already recorded the failure.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The text with every copy of the digest that follows after (in the first
// member "sha256" there) replaced by to.
std::string DigestReplaced(std::string text, const std::string& after, const std::string& to)
{
    const std::string member = "\"sha256\": \"";
    // If after is missing, the inner find gives npos, the outer search starts past the end and
    // fails too, and the check below reports it.
    const auto at = text.find(member, text.find(after));
    EXPECT_NE(at, std::string::npos) << after;
    if (at == std::string::npos) return text;
    // A SHA-256 digest written in hex has 64 characters.
    const std::string digest = text.substr(at + member.size(), 64);
    // Each search starts again from the beginning of the text, so the loop ends only if to does
    // not contain the digest itself. Replacing all copies keeps the file in agreement with itself
    // wherever it repeats the digest.
    for (auto next = text.find(digest); next != std::string::npos; next = text.find(digest))
        text.replace(next, digest.size(), to);
    return text;
}

// The text with the first class entry written twice.
std::string FirstClassTwice(const std::string& text)
{
    const auto name = text.find("\"class\": \"human\"");
    // The nearest brace before the class name is taken as the start of its entry. That holds as
    // long as no nested object comes before "class" in the entry.
    const auto begin = text.rfind('{', name);
    int depth = 0;
    std::size_t end = begin;
    for (; end < text.size(); ++end) {
        // Depth goes up at "{" and down at "}", so for {"a": {"b": 1}} it runs 1, 2, 1, 0 and the
        // loop stops at the outer closing brace. Braces inside strings are counted as well, so the
        // entry must not contain any.
        depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
        if (depth == 0) break;
    }
    // end is the position of the closing brace, so the + 1 takes it into the copy. The copy is
    // inserted right after the original with a comma between, which keeps the JSON valid: the
    // refusal must come from the repeated class, not from the syntax.
    const std::string entry = text.substr(begin, end + 1 - begin);
    return text.substr(0, end + 1) + ", " + entry + text.substr(end + 1);
}

// One edit of a result file and the refusal it must cause. When from is "class" no text is
// replaced: the test calls FirstClassTwice instead and ignores to.
struct Forgery {
    const char* name;
    const char* from;  // first place in a.json (CEM on TUD-Campus)
    const char* to;
    const char* error;  // after "$DIR/a.json"
};
VEDUZ_PRINT_CASE_NAME(Forgery)

class CombineForgeryTest : public ::testing::TestWithParam<Forgery> {};

// Scores two sequences properly, spoils the first file and merges both. The second stays as the
// tool wrote it, so the message has to be about a.json.
TEST_P(CombineForgeryTest, ImpossibleCountsAreRefusedByFileAndMember)
{
    ScratchDir scratch;
    const std::string a = Scored(scratch, "TUD-Campus", "a");
    const std::string b = Scored(scratch, "TUD-Stadtmitte", "b");
    const Forgery& f = GetParam();
    const std::string text = ReadText(a);
    // Writes over the file that Scored made, so the path in a now leads to the edited text. The
    // original was read before this.
    scratch.Write("a.json", std::string(f.from) == "class" ? FirstClassTwice(text)
                                                           : Replaced(text, f.from, f.to));
    ExpectRefused(scratch, {a, b}, "$DIR/a.json" + std::string(f.error));
}

// A macro and not a constant, because adjacent string literals are joined at compile time and the
// table's error members are plain const char pointers.
#define IN_CLASS ": sequence 'TUD-Campus', class 'human': "

// The from texts are figures the tool writes for CEM on TUD-Campus and must follow any change in
// them. Each edit breaks one relation: 400 matches with the misses unchanged no longer add up to
// the ground-truth boxes, and a first "fn" of 136 instead of 137 leaves tp + fn one short. An IoU
// is at most 1, so the sum over 209 matches cannot exceed 209; 151.06 fits, 1e300 does not. Alpha
// 0.05 is the first entry of its list.
const Forgery kForgeries[] = {
    {"MatchesAboveGroundTruthBoxes", "\"matches\": 209", "\"matches\": 400",
     IN_CLASS "'matches' + 'misses' is not 'gtBoxes'"},
    {"NegativeIouSum", "\"iouSum\": 151.06497331035254", "\"iouSum\": -5",
     IN_CLASS "'iouSum' is not within 0 and 'matches'"},
    {"HugeIouSum", "\"iouSum\": 151.06497331035254", "\"iouSum\": 1e300",
     IN_CLASS "'iouSum' is not within 0 and 'matches'"},
    {"NegativeAssociation", "\"assA\": [0.48802444704892534", "\"assA\": [-2",
     IN_CLASS "'assA' at alpha 0.05 is not within 0 and 1"},
    {"AssociationAboveOne", "\"assA\": [0.48802444704892534", "\"assA\": [5.0",
     IN_CLASS "'assA' at alpha 0.05 is not within 0 and 1"},
    {"HugeLocalisation", "\"locA\": [0.7028031039882366", "\"locA\": [1e300",
     IN_CLASS "'locA' at alpha 0.05 is not within 0 and 1"},
    {"MoreMostlyTrackedThanTracks", "\"mostlyTracked\": 1,", "\"mostlyTracked\": 48,",
     IN_CLASS "'mostlyTracked' + 'partlyTracked' + 'mostlyLost' is not 'gtTracks'"},
    {"MissesAtOneThreshold", "\"fn\": [137", "\"fn\": [136",
     IN_CLASS "'tp' + 'fn' at alpha 0.05 is not 'gtBoxes'"},
    {"ClassListedTwice", "class", "", ": sequence 'TUD-Campus' lists class 'human' twice"},
    {"MemberGivenTwice", "\"schema\": \"veduz-eval/2\",",
     "\"schema\": \"veduz-eval/2\", \"schema\": \"veduz-eval/2\",",
     ":2: not valid JSON: member 'schema' appears twice"},
    {"SequenceNamedAsTheCombination", "\"name\": \"TUD-Campus\"", "\"name\": \"COMBINED\"",
     ": a sequence is named 'COMBINED', as the combination is"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CombineForgeryTest, ::testing::ValuesIn(kForgeries),
                         veduz_tools_test::CaseName<Forgery>);

// The two files differ in their sequence names, so comparing names would not find the repetition.
// The ground truth they were scored against gives it away.
TEST(CombineToolTest, TheSameGroundTruthUnderAnotherNameIsNotCountedTwice)
{
    ScratchDir scratch;
    const std::string a = Scored(scratch, "TUD-Campus", "a");
    const std::string renamed = Scored(scratch, "TUD-Campus", "renamed", {"--name", "Campus"});
    ExpectRefused(scratch, {a, renamed},
                  "$DIR/renamed.json: sequence 'Campus' is scored against the same ground truth "
                  "as sequence 'TUD-Campus' of $DIR/a.json");
}

TEST(CombineToolTest, ASequenceIsNamedByItsFolderAsInABenchmark)
{
    // seqinfo.ini says MOT17-05-FRCNN; the benchmark names it MOT17-05.
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    // No --name is given, so the name in the JSON and in the result file can come only from the
    // input itself.
    const auto run = Replay(
        {kData + "/gt/MOT17-train/MOT17-05", "-o", dir + "/out", "--json", dir + "/single.json"},
        scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadText(dir + "/single.json").find("\"name\": \"MOT17-05\""), std::string::npos);
    EXPECT_TRUE(fs::exists(dir + "/out/human/MOT17-05.txt"));
}

// Merges a scored result, whose origin is tracker CEM, with a replayed one, whose origin is the
// library. This is refused by default and accepted with --allow-mixed; two different trackers are
// refused in the same way.
TEST(CombineToolTest, ResultsOfDifferentOriginsAreMergedOnlyWhenAskedForAndListed)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string scored = Scored(scratch, "TUD-Campus", "scored");
    const auto replay = Replay({kData + "/gt/MOT15-train/TUD-Stadtmitte", "-o", dir + "/out",
                                "--json", dir + "/replayed.json"},
                               scratch);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const std::string replayed = dir + "/replayed.json";
    // The digest of the library stands in the middle of this message and is not known to the test,
    // so the parts before and after it are looked for in two runs.
    ExpectRefused(scratch, {scored, replayed},
                  "$DIR/replayed.json: results of library MotAlgo Project V2023.1.3 (sha256 ");
    ExpectRefused(scratch, {scored, replayed},
                  "$DIR/scored.json of tracker 'CEM': give --allow-mixed");

    const auto mixed = Replay(
        {"--combine", "--allow-mixed", scored, replayed, "--json", dir + "/mixed.json"}, scratch);
    ASSERT_EQ(mixed.exitCode, 0) << mixed.err;
    const std::string json = ReadText(dir + "/mixed.json");
    // The parts disagree about tracker and library, so the merged file has null for both at the
    // top level, and the next two checks find the individual origins listed further in.
    EXPECT_NE(json.find("\"tracker\": null,\n  \"library\": null,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"tracker\": \"CEM\",\n      \"library\": null"), std::string::npos);
    EXPECT_NE(json.find("\"version\": \"MotAlgo Project V2023.1.3\""), std::string::npos);

    // Two trackers are two origins too.
    fs::copy(kData + "/trackers/MOT15-train/CEM", dir + "/Other", fs::copy_options::recursive);
    // The copied folder holds the same results under another name, and it is the folder's name
    // that becomes the tracker's: "Other" instead of "CEM".
    const auto other =
        Replay({"--score", dir + "/Other/data/TUD-Stadtmitte.txt",
                kData + "/gt/MOT15-train/TUD-Stadtmitte", "--json", dir + "/other.json"},
               scratch);
    ASSERT_EQ(other.exitCode, 0) << other.err;
    ExpectRefused(scratch, {scored, dir + "/other.json"},
                  "$DIR/other.json: results of tracker 'Other', $DIR/scored.json of tracker 'CEM'");
}

TEST(CombineToolTest, ResultsScoredAtDifferentThresholdsAreRefused)
{
    ScratchDir scratch;
    const std::string a = Scored(scratch, "TUD-Campus", "a");
    // a.json is scored without the option, and the message shows that this means 0.5.
    const std::string b = Scored(scratch, "TUD-Stadtmitte", "b", {"--threshold", "0.3"});
    ExpectRefused(scratch, {a, b}, "$DIR/b.json: scored at IoU 0.3, $DIR/a.json at 0.5");
}

TEST(CombineToolTest, DirectoriesAndFilesBeyondTheLimitAreRefusedUnread)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string a = Scored(scratch, "TUD-Campus", "a");
    fs::create_directories(dir + "/folder");
    ExpectRefused(scratch, {a, dir + "/folder"}, "$DIR/folder: is a directory, not a result file");
    // Sparse: nothing of it is on disk, and nothing of it is read.
    const std::string huge = scratch.Write("huge.json", "{");
    // truncate lengthens the one-byte file to 5 * 2^30 = 5368709120 bytes, the number in the
    // message and 80 times the limit of 64 MiB. The LL is needed because 5 << 30 does not fit in a
    // 32-bit int.
    ASSERT_EQ(truncate(huge.c_str(), 5LL << 30), 0);
    ExpectRefused(scratch, {a, huge},
                  "$DIR/huge.json: 5368709120 bytes, more than the 64 MiB a result file may hold");
}

TEST(CombineToolTest, NamesFromTheFilesAreShownAndWrittenAsText)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string a = Scored(scratch, "TUD-Campus", "a");
    const std::string b = Scored(scratch, "TUD-Stadtmitte", "b");
    scratch.Write("b.json", Replaced(ReadText(b), "\"name\": \"TUD-Stadtmitte\"",
                                     "\"name\": \"\\u001b[31mX\\u0000\\nCOMBINED  99\""));
    const auto run = Replay({"--combine", a, b, "--csv", dir + "/all.csv"}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\n?[31mX??COMBINED  99 "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    const std::string csv = ReadText(dir + "/all.csv");
    EXPECT_NE(csv.find("\n?[31mX??COMBINED  99,human,"), std::string::npos) << csv;
    EXPECT_EQ(csv.find('\x1b'), std::string::npos);
    EXPECT_EQ(csv.find('\0'), std::string::npos);
}

// Does for digests what the test above does for names: control characters in them must be shown as
// "?". The two messages that quote a digest are tried, the one about equal ground truths and the
// one about different origins.
TEST(CombineToolTest, DigestsFromTheFilesAreShownAsText)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string forged = "\\u001b]0;X\\u0007" + std::string(54, 'a');
    const std::string a = Scored(scratch, "TUD-Campus", "a");
    const std::string renamed = Scored(scratch, "TUD-Campus", "renamed", {"--name", "Campus"});
    // Both files get the same replacement, so their ground truths still count as equal and the
    // refusal that quotes the digest is reached.
    for (const std::string& path : {a, renamed})
        scratch.Write(fs::path(path).filename().string(),
                      DigestReplaced(ReadText(path), "\"groundTruth\": {", forged));
    // The message shows the first 16 characters of the digest: the six of "?]0;X?" and ten of the
    // letters, then three dots.
    ExpectRefused(scratch, {a, renamed}, "(sha256 ?]0;X?aaaaaaaaaa...): combined");

    const auto replay = Replay({kData + "/gt/MOT15-train/TUD-Stadtmitte", "-o", dir + "/out",
                                "--json", dir + "/replayed.json"},
                               scratch);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    scratch.Write("replayed.json",
                  DigestReplaced(ReadText(dir + "/replayed.json"), "\"library\": {", forged));
    // The replayed file comes first here, so the message starts with the tracker of a.json and
    // quotes the library second.
    ExpectRefused(scratch, {dir + "/replayed.json", a},
                  "results of tracker 'CEM', $DIR/replayed.json of library MotAlgo Project "
                  "V2023.1.3 (sha256 ?]0;X?aaaaaaaaaa...)");
    // The first pair spells out its type so that the list's element type can be deduced; the
    // second is then converted to it.
    for (const auto& pair : {std::vector<std::string>{a, renamed}, {dir + "/replayed.json", a}}) {
        const auto run = Replay({"--combine", pair[0], pair[1]}, scratch);
        EXPECT_EQ(run.exitCode, 1);
        // ExpectRefused only looks for the cleaned text. This makes sure that no raw escape or
        // bell stands elsewhere in the message.
        EXPECT_EQ(run.err.find_first_of("\x1b\a"), std::string::npos) << run.err;
    }
}

// Python's json writes every character beyond ASCII as \u escapes, those
// beyond the basic plane as surrogate pairs: a file a script rewrote so
// combines, its names as the characters they stand for.
TEST(CombineToolTest, NamesEscapedAsPythonWritesThemAreRead)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string a = Scored(scratch, "TUD-Campus", "a");
    scratch.Write("a.json", Replaced(ReadText(a), "\"name\": \"TUD-Campus\"",
                                     "\"name\": \"caf\\u00e9 \\ud83d\\ude00\""));
    const auto run =
        Replay({"--combine", a, "--json", dir + "/all.json", "--csv", dir + "/all.csv"}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The same name in UTF-8: U+00E9 is c3 a9 and U+1F600 is f0 9f 98 80. The outputs must hold
    // these bytes themselves, not the escapes; halves converted one by one would give six other
    // bytes.
    const std::string name = "caf\xc3\xa9 \xf0\x9f\x98\x80";
    EXPECT_NE(ReadText(dir + "/all.json").find("\"name\": \"" + name + "\""), std::string::npos);
    EXPECT_NE(ReadText(dir + "/all.csv").find("\n" + name + ",human,"), std::string::npos);
}

}  // namespace
}  // namespace veduz_tools
