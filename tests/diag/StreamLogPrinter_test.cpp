/*
 * Checks the text that the stream, file and timing log printers produce, and the formatting of
 * messages beneath them. Small variadic helpers turn ordinary arguments into the va_list that the
 * printers and FormatLogMessage take. Expected lines are built from the running process and thread
 * ids, padded by Right or Left. Alignment depends on how many lines a printer has already written,
 * so the order of the print calls within a test matters.
 */
#include "diag/StreamLogPrinter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "LogFiles.h"
#include "diag/Logger.h"

namespace {

using veduz_test::ReadFile;
using veduz_test::ScratchPath;

// The level passed on is fixed; what the tests look for in the output is levelText, so "E " can be
// printed through this helper too.
void PrintTo(VRL::ILogPrinter& printer, const char* levelText, const char* tag, const char* format,
             ...)
{
    va_list args;
    va_start(args, format);
    printer.Print(VRL::LOG_LEVEL_INFO, levelText, tag, format, args);
    va_end(args);
}

// Goes through the overload taking std::string. The format stays a plain pointer here because
// va_start on a parameter of reference type is undefined, and it is converted only at the call.
void PrintStringsTo(VRL::ILogPrinter& printer, const std::string& levelText, const std::string& tag,
                    const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printer.Print(VRL::LOG_LEVEL_WARN, levelText, tag, std::string(format), args);
    va_end(args);
}

std::string FormatMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = VRL::FormatLogMessage(format, args);
    va_end(args);
    return message;
}

std::string Right(const std::string& text, std::size_t width)
{
    // The comparison comes first because the subtraction is unsigned and would wrap. Text already
    // as wide as the field is returned unchanged; "123" at width 6 gets three leading spaces.
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string Left(const std::string& text, std::size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// In the first line the ids and the 20-wide prefix field are padded on the left; from the second
// line on the padding moves to the right. The tag is left-adjusted to 10 characters throughout,
// and the 11 characters of BYTETracker overflow that field without being cut.
TEST(OStreamLogPrinter, FirstLineRightAlignsAndLaterLinesStayLeftAdjusted)
{
    std::ostringstream out;
    VRL::OStreamLogPrinter printer(&out);
    PrintTo(printer, "I ", "CMotAlgo", "[%-13.13s, %3d] n=%d", "MotProcess", 50, 3);
    PrintTo(printer, "E ", "BYTETracker", "done");
    PrintStringsTo(printer, "W ", "STrack", "%s", "as strings");

    const std::string pid = std::to_string(getpid());
    const std::string tid = std::to_string(gettid());
    const std::string first = Right(pid, 6) + " " + Right(tid, 6) +
                              " I           VRL.VeDuz.CMotAlgo  : [MotProcess   ,  50] n=3\n";
    const std::string second =
        Left(pid, 6) + " " + Left(tid, 6) + " E VRL.VeDuz.          BYTETracker: done\n";
    const std::string third =
        Left(pid, 6) + " " + Left(tid, 6) + " W VRL.VeDuz.          STrack    : as strings\n";
    EXPECT_EQ(out.str(), first + second + third);
}

TEST(OStreamLogPrinter, TimingPrinterStartsEachLineWithLocalTimeToTheMillisecond)
{
    std::ostringstream out;
    VRL::TimingLogPrinter<VRL::OStreamLogPrinter> printer(&out);
    PrintTo(printer, "D ", "T", "one");
    PrintTo(printer, "D ", "T", "two");
    // The id and prefix classes accept spaces on either side, since the two lines may be aligned
    // differently. The tag is one letter plus nine spaces, filling its 10 columns.
    const std::regex line(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [ 0-9]{6} [ 0-9]{6} D [ A-Za-z.]{20}T {9}: (one|two))");
    std::istringstream lines(out.str());
    std::string text;
    int matched = 0;
    while (std::getline(lines, text)) {
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        ++matched;
    }
    // Without this count, empty output would pass because the loop would never run.
    EXPECT_EQ(matched, 2);
}

TEST(OStreamLogPrinter, StreamInFailedStateGetsNothing)
{
    std::ostringstream out;
    out.setstate(std::ios::failbit);
    VRL::OStreamLogPrinter printer(&out);
    PrintTo(printer, "E ", "T", "lost %d", 1);
    // Resets the state bits but not the text, so anything written despite the failure would still
    // be seen.
    out.clear();
    EXPECT_EQ(out.str(), "");
}

TEST(OStreamLogPrinter, MessageLongerThanFirstBufferIsWrittenWhole)
{
    const std::string longText(3000, 'm');
    std::ostringstream out;
    VRL::OStreamLogPrinter printer(&out);
    PrintTo(printer, "I ", "T", "<%s|%d>", longText.c_str(), 42);
    const std::string line = out.str();
    const std::string tail = ": <" + longText + "|42>\n";
    // Guards the subtraction below, which would wrap on a shorter line and make substr throw.
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
}

// No argument is passed for %n, so the format has to be refused before it is carried out. The
// literal "count" is dropped as well, but the line prefix and newline remain.
TEST(OStreamLogPrinter, RejectedFormatLeavesLineWithEmptyMessage)
{
    std::ostringstream out;
    VRL::OStreamLogPrinter printer(&out);
    PrintTo(printer, "E ", "T", "count%n");
    const std::string line = out.str();
    ASSERT_GE(line.size(), 3u);
    EXPECT_EQ(line.substr(line.size() - 3), ": \n");
}

struct MessageCase {
    const char* name;
    std::size_t length;  // of the text passed through "%s"
};

// Lets GoogleTest show the case name in its messages instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const MessageCase& c)
{
    return os << c.name;
}

class FormatLogMessageLength : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FormatLogMessageLength, GivesTheWholeText)
{
    const std::string text(GetParam().length, 'x');
    EXPECT_EQ(FormatMessage("%s%c", text.c_str(), '!'), text + "!");
}

// The "!" and the terminator add two bytes to each length: 1022 needs exactly 1024, 1023 needs
// 1025, and 2046 needs exactly 2048. For 9000 the need is 9002, reached from 1024 by way of 2048,
// 4096, 8192 and 16384.
INSTANTIATE_TEST_SUITE_P(Lengths, FormatLogMessageLength,
                         ::testing::Values(MessageCase{"Empty", 0},
                                           MessageCase{"FillsFirstBuffer", 1022},
                                           MessageCase{"OneOverFirstBuffer", 1023},
                                           MessageCase{"FillsSecondBuffer", 2046},
                                           MessageCase{"NeedsFourDoublings", 9000}),
                         [](const ::testing::TestParamInfo<MessageCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(FormatLogMessage, RejectedFormatGivesEmptyText)
{
    // The valid %d before the refused conversion leaves no partial text.
    EXPECT_EQ(FormatMessage("%d %a", 1, 2.0), "");
    EXPECT_EQ(FormatMessage("%"), "");
}

TEST(FileLogPrinter, EmptiesTheFileAndFlushesEveryLine)
{
    const std::string path = ScratchPath("printer.log");
    {
        // The inner scope closes this stream, so the old content is in the file before the printer
        // opens it.
        std::ofstream old(path);
        old << "old content\n";
    }
    VRL::FileLogPrinter printer(path);
    EXPECT_EQ(ReadFile(path), "");
    const std::string pid = std::to_string(getpid());
    const std::string tid = std::to_string(gettid());
    PrintTo(printer, "I ", "CMotAlgo", "first");
    const std::string first =
        Right(pid, 6) + " " + Right(tid, 6) + " I           VRL.VeDuz.CMotAlgo  : first\n";
    // Read back while the printer is still open, so the line must have been flushed by the print
    // call and not by the destructor.
    EXPECT_EQ(ReadFile(path), first);
    PrintTo(printer, "E ", "CMotAlgo", "second %d", 2);
    const std::string second =
        Left(pid, 6) + " " + Left(tid, 6) + " E VRL.VeDuz.          CMotAlgo  : second 2\n";
    EXPECT_EQ(ReadFile(path), first + second);
    std::remove(path.c_str());
}

TEST(FileLogPrinter, KeepsItsFileCloseOnExec)
{
    const std::string path = ScratchPath("cloexec.log");
    VRL::FileLogPrinter printer(path);
    const int flags = veduz_test::OpenFlagsOfFile(path);
    // Has to stop the test, because a negative result such as -1 has the tested bit set and would
    // pass the next check.
    ASSERT_GE(flags, 0) << "no open descriptor for " << path;
    EXPECT_NE(flags & 02000000, 0);  // O_CLOEXEC
    std::remove(path.c_str());
}

// The parent directories do not exist, so the open fails; construction and printing must still get
// through, and no file may appear.
TEST(FileLogPrinter, InMissingDirectoryWritesNothing)
{
    const std::string path = ScratchPath("missing-dir") + "/sub/printer.log";
    VRL::TimingLogPrinter<VRL::FileLogPrinter> printer(path);
    PrintTo(printer, "E ", "T", "nowhere");
    std::ifstream file(path);
    EXPECT_FALSE(file.is_open());
}

}  // namespace
