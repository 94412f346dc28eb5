// Reading MOTChallenge files: what is accepted, and the error (file and line)
// for each kind of bad line.
#include "mot/MotFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>

#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::ScratchDir;

TEST(MotFormatTest, DetectionRowsKeepBoxScoreAndSourceLine)
{
    ScratchDir dir;
    const std::string path = dir.Write("det.txt",
                                       "1,-1,281.931,187.466,79.93,209.537,0.997784,-1,-1,-1\r\n"
                                       "\n"
                                       " 2 , -1 , 10 , 20 , 30 , 40 , 0.5 \n");
    std::vector<MotRow> rows;
    ASSERT_TRUE(ReadMotFile(path, MotReadOptions{MotFileKind::Detections, true, 0}, &rows).ok());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].frame, 1);
    EXPECT_DOUBLE_EQ(rows[0].box.left, 281.931);
    EXPECT_DOUBLE_EQ(rows[0].box.height, 209.537);
    EXPECT_DOUBLE_EQ(rows[0].Conf(), 0.997784);
    EXPECT_EQ(rows[1].frame, 2);
    EXPECT_EQ(rows[1].line, 3);
    // columns is the number of fields found in the file. Asking for a column beyond them gives -1
    // instead of failing: this row has 7 fields, so Column(8) is -1, the same value the first row
    // spells out in its last columns.
    EXPECT_EQ(rows[1].columns, 7);
    EXPECT_DOUBLE_EQ(rows[1].Column(8), -1.0);
}

// The third option is the class column, counted from 1 as Column() counts: the eighth field of
// this line is 3. The tests that pass 0 there read no class label.
TEST(MotFormatTest, ClassColumnGivesEachRowItsLabel)
{
    ScratchDir dir;
    const std::string path = dir.Write("det.txt", "1,-1,0,0,5,5,0.9,3,-1,-1\n");
    std::vector<MotRow> rows;
    ASSERT_TRUE(ReadMotFile(path, MotReadOptions{MotFileKind::Detections, true, 8}, &rows).ok());
    EXPECT_EQ(rows[0].Column(8), 3.0);
}

TEST(MotFormatTest, WrittenResultRowsReadBackUnchanged)
{
    ScratchDir dir;
    // The test creates neither "out" nor "human", so WriteResultFile has to make the missing
    // parent directories itself.
    const std::string path = (dir.path() / "out" / "human" / "seq.txt").string();
    const std::vector<ResultRow> written = {
        {1, 3, 10, 20, 30, 40, 0.75f}, {2, 3, 12, 21, 30, 41, 0.5f}, {2, 4, 0, 0, 1, 1, 0.999f}};
    ASSERT_TRUE(WriteResultFile(path, written).ok());
    // The first 26 characters end after the second -1. The third -1 is covered below by the check
    // for 10 columns.
    EXPECT_EQ(veduz_tools_test::ReadText(path).substr(0, 26), "1,3,10,20,30,40,0.75,-1,-1");
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "out" / "human"),
                            std::filesystem::directory_iterator()),
              1);

    std::vector<MotRow> rows;
    ASSERT_TRUE(ReadMotFile(path, MotReadOptions{MotFileKind::Results, false, 0}, &rows).ok());
    ASSERT_EQ(rows.size(), written.size());
    // Rows must come back in the order they were written, since index k is compared with index k.
    // Two rows share frame 2 and two share id 3; neither is a duplicate, because an id may not
    // repeat only within one frame.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].frame, written[k].frame);
        EXPECT_EQ(rows[k].id, written[k].id);
        EXPECT_EQ(rows[k].box.left, written[k].left);
        EXPECT_EQ(rows[k].box.top, written[k].top);
        EXPECT_EQ(rows[k].box.width, written[k].width);
        EXPECT_EQ(rows[k].box.height, written[k].height);
        // The score is text with six significant digits that is parsed as a double, so it is
        // narrowed to float and compared with a tolerance of a few units in the last place. The
        // box values are whole numbers and compare exactly.
        EXPECT_FLOAT_EQ(static_cast<float>(rows[k].Conf()), written[k].conf);
        EXPECT_EQ(rows[k].columns, 10);
        EXPECT_EQ(rows[k].Column(8), -1.0);
    }
}

// Underflow is not an error, while overflow is (see BeyondTheLargestDouble below). The C parsing
// functions may report ERANGE for both, so a reader that rejects a field on that code alone would
// fail here.
TEST(MotFormatTest, NumbersTooSmallForADoubleReadAsTheNearestOne)
{
    ScratchDir dir;
    const std::string path = dir.Write("det.txt", "1,-1,1,2,1e-320,4e-400,0.9\n");
    std::vector<MotRow> rows;
    const Status status = ReadMotFile(path, MotReadOptions{}, &rows);
    ASSERT_TRUE(status.ok()) << status.message();
    // 1e-320 is a subnormal double, kept with reduced precision. 4e-400 lies below the smallest
    // subnormal, about 4.9e-324, and becomes 0; a box of zero height is accepted, a negative one
    // is not.
    EXPECT_EQ(rows[0].box.width, 1e-320);
    EXPECT_EQ(rows[0].box.height, 0.0);
}

// printf's "%d" and "%.6g", which the rows were written with before.
std::string PrintfRow(const ResultRow& row)
{
    // The longest row fits: six integers of up to 11 characters, six commas, a score of up to 12
    // such as -3.40282e+38, the 10 characters of the tail and the terminator come to 95 bytes.
    char text[160];
    std::snprintf(text, sizeof(text), "%d,%d,%d,%d,%d,%d,%.6g,-1,-1,-1\n", row.frame, row.id,
                  row.left, row.top, row.width, row.height, static_cast<double>(row.conf));
    return text;
}

// FormatResultRow must match printf byte for byte, so each of the 16 scores is combined with each
// of the 8 integers, 128 rows in all. A mismatch would change the text of result files even where
// the numbers read back equal.
TEST(MotFormatTest, ResultRowsAreWrittenAsPrintfWritesThem)
{
    // The scores sit where %.6g changes its form. 0.9999995f and 0.99999994f both round up to "1",
    // 1e-7f needs a two-digit exponent ("1e-07"), 123456.5f is an exact tie at the sixth digit,
    // 1234567.0f switches to "1.23457e+06", and -0.0f keeps its sign.
    const float kScores[] = {0.0f,
                             -0.0f,
                             1.0f,
                             0.75f,
                             0.1f,
                             0.9999995f,
                             0.99999994f,
                             1e-7f,
                             123456.5f,
                             1234567.0f,
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::denorm_min(),
                             -3.5e-5f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    // The smallest int is the longest to write and has no positive counterpart, so a formatter
    // that negates first and then prints digits would overflow on it.
    const int kInts[] = {
        0, 1, -1, 9, 10, 99999, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (float conf : kScores) {
        for (int value : kInts) {
            // The value under test goes into frame and left, and a third of it into width, so that
            // one row mixes long and short numbers.
            const ResultRow row{value, 3, value, 7, value / 3, 640, conf};
            EXPECT_EQ(FormatResultRow(row), PrintfRow(row));
        }
    }
}

// One malformed input: text is the content of the whole file, not of a single line, so that a case
// can place its error after good rows.
struct BadLine {
    const char* name;
    MotFileKind kind;
    const char* text;
    const char* error;  // expected message after "<path>:"
};
VEDUZ_PRINT_CASE_NAME(BadLine)

class MotFormatBadLineTest : public ::testing::TestWithParam<BadLine> {};

// The message is compared in full, so the line number, the column name and the quoted field are
// all fixed by the table. A change of wording in ReadMotFile has to be made in kBadLines too.
TEST_P(MotFormatBadLineTest, FailsNamingFileAndLine)
{
    const BadLine& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.Write("input.txt", c.text);
    std::vector<MotRow> rows;
    const Status status = ReadMotFile(path, MotReadOptions{c.kind, true, 0}, &rows);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), path + ":" + c.error);
}

const BadLine kBadLines[] = {
    {"TooFewColumns", MotFileKind::Detections, "1,-1,1,2,3,4,0.9\n1,-1,1,2,3,4\n",
     "2: expected at least 7 comma-separated columns, found 6"},
    {"NonNumericField", MotFileKind::Detections, "1,-1,abc,2,3,4,0.9\n",
     "1: column 3 (left) is not a finite number: 'abc'"},
    {"EmptyField", MotFileKind::Detections, "1,-1,1,,3,4,0.9\n",
     "1: column 4 (top) is not a finite number: ''"},
    {"NotFinite", MotFileKind::Detections, "1,-1,1,2,3,4,nan\n",
     "1: column 7 is not a finite number: 'nan'"},
    {"BeyondTheLargestDouble", MotFileKind::Detections, "1,-1,1,2,1e400,4,0.9\n",
     "1: column 5 (width) is not a finite number: '1e400'"},
    {"TrailingGarbage", MotFileKind::Detections, "1,-1,1,2,3,4,0.9x\n",
     "1: column 7 is not a finite number: '0.9x'"},
    {"NegativeWidth", MotFileKind::Detections, "1,-1,1,2,-3,4,0.9\n", "1: negative width -3"},
    {"NegativeHeight", MotFileKind::Detections, "1,-1,1,2,3,-0.5,0.9\n", "1: negative height -0.5"},
    {"FrameZero", MotFileKind::Detections, "0,-1,1,2,3,4,0.9\n",
     "1: frame must be an integer of at least 1, found '0'"},
    {"FractionalFrame", MotFileKind::Detections, "1.5,-1,1,2,3,4,0.9\n",
     "1: frame must be an integer of at least 1, found '1.5'"},
    {"FractionalId", MotFileKind::GroundTruth, "1,2.5,1,2,3,4,1\n",
     "1: id must be an integer, found '2.5'"},
    {"FrameGoesBackwards", MotFileKind::Detections, "3,-1,1,2,3,4,0.9\n2,-1,1,2,3,4,0.9\n",
     "2: frame 2 comes after frame 3 (frames must not go backwards)"},
    {"IdTwiceInAFrame", MotFileKind::Results, "1,7,1,2,3,4\n1,8,1,2,3,4\n1,7,5,5,3,4\n",
     "3: id 7 appears twice in frame 1 (also line 1)"},
    {"DetectionFileAsResults", MotFileKind::Results, "1,-1,1,2,3,4,0.9\n2,-1,1,2,3,4,0.8\n",
     "1: every id is -1: this looks like a detection file, not tracker results "
     "(a result row carries its track's id)"},
    {"FrameTooLarge", MotFileKind::Detections, "99999999999,-1,1,2,3,4,0.9\n",
     "1: frame 99999999999 is too large (at most 1000000)"},
    {"FrameJustTooLarge", MotFileKind::Results, "1000001,1,1,2,3,4\n",
     "1: frame 1000001 is too large (at most 1000000)"},
    {"SemicolonSeparated", MotFileKind::Detections, "1;-1;1;2;3;4;0.9\n",
     "1: columns are separated by ';'; MOTChallenge files separate them by commas"},
    {"TabSeparated", MotFileKind::Detections, "1\t-1\t1\t2\t3\t4\t0.9\n",
     "1: columns are separated by tabs; MOTChallenge files separate them by commas"},
    {"SpaceSeparated", MotFileKind::GroundTruth, "1 1 1 2 3 4 1\n",
     "1: columns are separated by spaces; MOTChallenge files separate them by commas"},
    {"SecondHeader", MotFileKind::Detections, "frame,id,l,t,w,h,conf\nframe,id,l,t,w,h,conf\n",
     "2: column 1 (frame) is not a finite number: 'frame'"},
    {"HeaderAfterRows", MotFileKind::Detections, "1,-1,1,2,3,4,0.9\nframe,id,l,t,w,h,conf\n",
     "2: column 1 (frame) is not a finite number: 'frame'"},
    {"NanFirstIsNoHeader", MotFileKind::Detections, "nan,-1,1,2,3,4,0.9\n",
     "1: column 1 (frame) is not a finite number: 'nan'"},
    {"Utf16", MotFileKind::Detections,
     "\xFF\xFE"
     "1,-1\n",
     "1: the file is UTF-16 text; save it as UTF-8"},
    {"IdOutOfRange", MotFileKind::Detections, "1,1e10,1,2,3,4,0.9\n",
     "1: id 1e10 is out of range (a 32-bit integer)"},
    {"BinaryField", MotFileKind::Detections, "1,-1,1,2,3,4,\x1b[2J\x01\xff\n",
     "1: column 7 is not a finite number: '?[2J?"
     "?'"},
    {"TwoTrailingCommas", MotFileKind::Detections, "1,-1,1,2,3,4,0.9,,\n",
     "1: column 8 is not a finite number: ''"},
};

// The last argument names each case. gtest wants these names unique and made of ASCII letters,
// digits and underscores, so a new row in the table needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Cases, MotFormatBadLineTest, ::testing::ValuesIn(kBadLines),
                         veduz_tools_test::CaseName<BadLine>);

// One header line is skipped if it comes first, even behind a byte order mark; a second one is an
// error (SecondHeader above). One trailing comma adds no column, so the rows count 7 and 10,
// whereas two leave an empty column 8 and fail.
TEST(MotFormatTest, HeaderByteOrderMarkAndTrailingCommaAreAccepted)
{
    ScratchDir dir;
    // The byte order mark is a literal of its own because the "f" of "frame" is a hex digit and
    // would be read as part of the last escape.
    const std::string path = dir.Write("det.txt",
                                       "\xEF\xBB\xBF"
                                       "frame,id,left,top,width,height,conf\r\n"
                                       "1,-1,1,2,3,4,0.9,\r\n"
                                       "2,-1,1,2,3,4,0.8,-1,-1,-1,\n");
    std::vector<MotRow> rows;
    const Status status =
        ReadMotFile(path, MotReadOptions{MotFileKind::Detections, true, 0}, &rows);
    ASSERT_TRUE(status.ok()) << status.message();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[0].columns, 7);
    EXPECT_EQ(rows[1].columns, 10);
    EXPECT_DOUBLE_EQ(rows[1].Conf(), 0.8);
}

// With Tlbr, columns 3 to 6 are left, top, right and bottom, and the reader stores the
// differences: 40 - 10 = 30 wide and 70 - 20 = 50 high. In the bad file right is 5 and left is 10,
// which would give a width of -5; the message speaks of the corners, as those are what the file
// holds.
TEST(MotFormatTest, CornerBoxesBecomeWidthAndHeight)
{
    ScratchDir dir;
    const std::string good = dir.Write("good.txt", "1,-1,10,20,40,70,0.9\n");
    const std::string bad = dir.Write("bad.txt", "1,-1,10,20,5,70,0.9\n");
    MotReadOptions options{MotFileKind::Detections, true, 0, BoxFormat::Tlbr};
    std::vector<MotRow> rows;
    ASSERT_TRUE(ReadMotFile(good, options, &rows).ok());
    EXPECT_DOUBLE_EQ(rows[0].box.left, 10);
    EXPECT_DOUBLE_EQ(rows[0].box.width, 30);
    EXPECT_DOUBLE_EQ(rows[0].box.height, 50);
    EXPECT_EQ(ReadMotFile(bad, options, &rows).message(), bad + ":1: right 5 is left of left 10");
}

TEST(MotFormatTest, TooManyRowsInAFrameStopAtTheFirstOneBeyond)
{
    ScratchDir dir;
    std::string text;
    // The loop runs to kMaxRowsPerFrame inclusive, one row more than allowed. With the row of
    // frame 1 before them the offending row is the last line, kMaxRowsPerFrame + 2, which is 1002
    // for the limit of 1000 in the message. That it is not reported a line earlier shows that the
    // count starts anew with each frame.
    for (int k = 0; k <= kMaxRowsPerFrame; ++k) text += "4,-1,1,2,3,4,0.9\n";
    const std::string path = dir.Write("det.txt", "1,-1,1,2,3,4,0.9\n" + text);
    std::vector<MotRow> rows;
    EXPECT_EQ(
        ReadMotFile(path, MotReadOptions{}, &rows).message(),
        path + ":" + std::to_string(kMaxRowsPerFrame + 2) + ": more than 1000 rows in frame 4");
}

TEST(MotFormatTest, DirectoriesAndEndlessLinesAreRefused)
{
    ScratchDir dir;
    // The second line is 100000 digits with no line end. The length limit has to be reported
    // before the text is judged as columns, otherwise the message would be about too few of them.
    const std::string endless =
        dir.Write("det.txt", "1,-1,1,2,3,4,0.9\n" + std::string(100000, '7'));
    std::vector<MotRow> rows;
    EXPECT_EQ(ReadMotFile(endless, MotReadOptions{}, &rows).message(),
              endless + ":2: line longer than 4096 bytes");
    // On Linux a directory can be opened for reading and fails only when it is read, so it needs a
    // check of its own. The message has no line number, and both readers word it alike.
    const std::string folder = dir.path().string();
    EXPECT_EQ(ReadMotFile(folder, MotReadOptions{}, &rows).message(),
              folder + ": is a directory, not a file");
    SeqInfo info;
    EXPECT_EQ(ReadSeqInfo(folder, &info).message(), folder + ": is a directory, not a file");
}

// Nothing was read, so the message has the path and the system's reason but no line number.
TEST(MotFormatTest, MissingFileIsNamed)
{
    std::vector<MotRow> rows;
    const Status status = ReadMotFile("/nonexistent/det.txt", MotReadOptions{}, &rows);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), "/nonexistent/det.txt: cannot open: No such file or directory");
}

// 1.5 is a finite number and would pass as an ordinary column; it fails because the options make
// column 8 the class label.
TEST(MotFormatTest, NonIntegerClassLabelIsRejected)
{
    ScratchDir dir;
    const std::string path = dir.Write("det.txt", "1,-1,0,0,5,5,0.9,1.5\n");
    std::vector<MotRow> rows;
    const Status status =
        ReadMotFile(path, MotReadOptions{MotFileKind::Detections, true, 8}, &rows);
    EXPECT_EQ(status.message(),
              path + ":1: class label in column 8 must be an integer, found '1.5'");
}

// The keys imDir and imExt have no check here, but their presence must not make the read fail.
TEST(SeqInfoTest, ReadsTheSequenceSection)
{
    ScratchDir dir;
    const std::string path = dir.Write("seqinfo.ini",
                                       "[Sequence]\nname=TUD-Campus\nimDir=img1\nframeRate=25\n"
                                       "seqLength=71\nimWidth=640\nimHeight=480\nimExt=.jpg\n");
    SeqInfo info;
    ASSERT_TRUE(ReadSeqInfo(path, &info).ok());
    EXPECT_EQ(info.name, "TUD-Campus");
    EXPECT_EQ(info.length, 71);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.frameRate, 25.0);
}

// Here error includes the colon after the path, unlike in BadLine, since some of these messages
// have no line number: a missing seqLength belongs to no line.
struct BadSeqInfo {
    const char* name;
    const char* text;
    const char* error;
};
VEDUZ_PRINT_CASE_NAME(BadSeqInfo)

class SeqInfoBadTest : public ::testing::TestWithParam<BadSeqInfo> {};

TEST_P(SeqInfoBadTest, FailsNamingFileAndLine)
{
    ScratchDir dir;
    const std::string path = dir.Write("seqinfo.ini", GetParam().text);
    SeqInfo info;
    const Status status = ReadSeqInfo(path, &info);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), path + GetParam().error);
}

// A seqLength under another section counts as absent. For the lowest frame rate, 1e6 / 0.001 gives
// 1e9 microseconds per frame, and over the longest sequence of 1000000 frames 1e15, well within 64
// bits; 1e-300 would give 1e306 for a single frame.
const BadSeqInfo kBadSeqInfos[] = {
    {"LengthNotANumber", "[Sequence]\nseqLength=abc\n", ":2: seqLength must be a positive integer"},
    {"NegativeWidth", "[Sequence]\nseqLength=5\nimWidth=-640\n",
     ":3: imWidth must be a positive integer"},
    {"NoKeyValue", "[Sequence]\nseqLength\n", ":2: expected key=value"},
    {"NoLength", "[Sequence]\nname=x\n", ": no seqLength in section [Sequence]"},
    {"HugeImage", "[Sequence]\nseqLength=5\nimWidth=100000\n",
     ":3: imWidth 100000 is too large (at most 8192)"},
    {"HugeLength", "[Sequence]\nseqLength=2000000000\n",
     ":2: seqLength 2000000000 is too large (at most 1000000)"},
    {"LengthOutsideSection", "[Other]\nseqLength=5\n", ": no seqLength in section [Sequence]"},
    // Frame tags of 1e6 / frameRate microseconds must fit in 64 bits.
    {"FrameRateTooSmall", "[Sequence]\nseqLength=5\nframeRate=1e-300\n",
     ":3: frameRate 1e-300 is too small (at least 0.001)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SeqInfoBadTest, ::testing::ValuesIn(kBadSeqInfos),
                         veduz_tools_test::CaseName<BadSeqInfo>);

}  // namespace
}  // namespace veduz_tools
