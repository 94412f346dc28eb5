/*
 * Checks which printer the process-wide logger uses as printers are installed and released, and
 * what the file, console and Android printers write. Each case installs or logs, then looks at
 * three places: the logger's own state through State(), the scratch files, and the system log
 * lines held by LogCapture. The rule under test is that the first printer stays current while the
 * install count goes up and down, and is destroyed when the count reaches 0. A printer made by the
 * first message counts as one install.
 */
#include "diag/LogInstall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "LogCapture.h"
#include "LogFiles.h"
#include "diag/Logger.h"

// The logger is process-wide: CTest runs every case here in its own process,
// so each starts without a printer and with an install count of 0.
namespace {

using veduz_test::LogCapture;
using veduz_test::ReadFile;
using veduz_test::ScratchPath;

// A snapshot for comparing identities. The pointer owns nothing and may dangle after a release, so
// compare it but do not call through it.
struct PrinterState {
    const VRL::ILogPrinter* printer;
    int installCount;
};

PrinterState State()
{
    // The printer and the count are read under one lock, so the pair belongs to the same moment.
    VRL::Logger& logger = VRL::Logger::Instance();
    std::lock_guard<std::mutex> lock(logger.printerMutex);
    return {logger.currentPrinter.get(), logger.installCount};
}

// A stream line of a timestamped printer, ending in the message.
std::regex TimedLine(const std::string& level, const std::string& tag, const std::string& message)
{
    // The message is literal text inside a pattern, so its [ ] . and | are escaped: "$&" stands
    // for the matched character and the backslash goes in front of it. Other special characters,
    // such as ( or *, are not escaped, so messages passed here must not contain them. Level and
    // tag go in as they are.
    return std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [ 0-9]{6} [ 0-9]{6} )" + level +
                      R"( [ A-Za-z.]{20})" + tag + " *: " +
                      std::regex_replace(message, std::regex(R"([\[\].|])"), R"(\$&)") + "\n");
}

class LogInstall : public ::testing::Test {
protected:
    // Removes both files whether or not the case created them; a failed remove is ignored. The
    // logger's printer and count are left as the case made them, which is why cases cannot share a
    // process.
    void TearDown() override
    {
        std::remove(firstPath.c_str());
        std::remove(secondPath.c_str());
    }
    const std::string firstPath = ScratchPath("install-a.log");
    const std::string secondPath = ScratchPath("install-b.log");
    LogCapture capture;
};

TEST_F(LogInstall, InstallBeforeAnyMessageMakesThePrinterCurrent)
{
    VRL::InstallFilePrinter(firstPath);
    EXPECT_EQ(State().installCount, 1);
    VRL::LogError("CMotAlgo", "[%-13.13s, %3d] failed", "MotInit", 120);
    // The file printer replaces the system log instead of adding to it, so nothing is captured.
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_TRUE(std::regex_match(ReadFile(firstPath),
                                 TimedLine("E", "CMotAlgo", "[MotInit      , 120] failed")))
        << ReadFile(firstPath);
}

TEST_F(LogInstall, SecondInstallKeepsTheFirstPrinter)
{
    VRL::InstallFilePrinter(firstPath);
    const PrinterState installed = State();
    VRL::InstallFilePrinter(secondPath);
    EXPECT_EQ(State().printer, installed.printer);
    EXPECT_EQ(State().installCount, 2);
    VRL::LogWarn("T", "w");
    EXPECT_NE(ReadFile(firstPath).find(": w\n"), std::string::npos);
    EXPECT_EQ(ReadFile(secondPath), "");  // created, then dropped
}

// The first message has already made the default printer with a count of 1. The install raises the
// count to 2 but its file printer is not used, so "second" still reaches the system log and the
// file stays empty.
TEST_F(LogInstall, InstallAfterTheFirstMessageOnlyRaisesTheCount)
{
    VRL::LogInfo("CMotAlgo", "first");
    const PrinterState byDefault = State();
    ASSERT_NE(byDefault.printer, nullptr);
    EXPECT_EQ(byDefault.installCount, 1);

    VRL::InstallFilePrinter(firstPath);
    EXPECT_EQ(State().printer, byDefault.printer);
    EXPECT_EQ(State().installCount, 2);
    VRL::LogError("CMotAlgo", "second");
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[1].text, "second");
    EXPECT_EQ(ReadFile(firstPath), "");
}

// The count runs 1 (default made by the message), 2 (install), 1, 0. The printer has to survive
// the first release and be gone after the second; the next message then starts again at 1.
TEST_F(LogInstall, TwoReleasesAfterOneInstallDestroyThePrinterAndTheNextMessageMakesADefault)
{
    VRL::LogWarn("T", "creates the default");
    VRL::InstallConsolePrinter();
    VRL::ReleasePrinter();
    EXPECT_NE(State().printer, nullptr);
    EXPECT_EQ(State().installCount, 1);
    VRL::LogWarn("T", "still the default");

    VRL::ReleasePrinter();
    EXPECT_EQ(State().printer, nullptr);
    EXPECT_EQ(State().installCount, 0);

    VRL::LogWarn("T", "fresh default");
    EXPECT_NE(State().printer, nullptr);
    EXPECT_EQ(State().installCount, 1);
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[2].text, "fresh default");
}

TEST_F(LogInstall, ReleaseOfTheOnlyInstallReturnsToTheAndroidPrinter)
{
    VRL::InstallFilePrinter(firstPath);
    VRL::LogError("T", "to the file");
    VRL::ReleasePrinter();
    EXPECT_EQ(State().printer, nullptr);
    VRL::LogError("T", "to the system log");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "to the system log");
    EXPECT_EQ(ReadFile(firstPath).find("system log"), std::string::npos);
}

// The printer is installed even though its file cannot be opened. Messages are then dropped, with
// no fallback to the system log.
TEST_F(LogInstall, FilePrinterInMissingDirectoryStaysSilent)
{
    VRL::InstallFilePrinter(ScratchPath("missing-dir") + "/sub/x.log");
    VRL::LogError("T", "nowhere");
    EXPECT_NE(State().printer, nullptr);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(LogInstall, ConsolePrinterWritesTimedLinesToStandardOutput)
{
    VRL::InstallConsolePrinter();
    ::testing::internal::CaptureStdout();
    VRL::LogWarn("CMotAlgo", "[%-13.13s, %3d] on %s", "MotProcess", 77, "stdout");
    // Ends the redirection of standard output. It has to come before the checks, because gtest
    // reports failures on standard output too.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, TimedLine("W", "CMotAlgo", "[MotProcess   ,  77] on stdout")))
        << out;
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(LogInstall, InstalledAndroidPrinterReachesTheSystemLog)
{
    VRL::InstallAndroidSystemPrinter();
    VRL::LogInfo("CMotAlgo", "via %s", "android");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].tag, "VRL.VeDuz.CMotAlgo");
    EXPECT_EQ(capture.Lines()[0].prio, 4);
    EXPECT_EQ(capture.Lines()[0].text, "via android");
}

// Calls a printer directly, without the logger and its install count. Print takes a va_list, so
// this variadic wrapper builds one.
void PrintTo(VRL::ILogPrinter& printer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printer.Print(VRL::LOG_LEVEL_ERROR, "E ", "T", format, args);
    va_end(args);
}

TEST_F(LogInstall, CreatedPrintersAreTimestamped)
{
    const std::unique_ptr<VRL::ILogPrinter> file = VRL::CreateFilePrinter(firstPath);
    ASSERT_NE(file, nullptr);
    PrintTo(*file, "made %d", 1);
    EXPECT_TRUE(std::regex_match(ReadFile(firstPath), TimedLine("E", "T", "made 1")))
        << ReadFile(firstPath);

    const std::unique_ptr<VRL::ILogPrinter> console = VRL::CreateConsolePrinter();
    ASSERT_NE(console, nullptr);
    // The cast shows that the console printer is a timing printer, which gives access to
    // GetTimePrefix: date, time with milliseconds, and one closing blank.
    auto* timed = dynamic_cast<VRL::ITimingLogPrinter*>(console.get());
    ASSERT_NE(timed, nullptr);
    EXPECT_TRUE(std::regex_match(timed->GetTimePrefix(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )")));

    const std::unique_ptr<VRL::ILogPrinter> android = VRL::CreateAndroidSystemPrinter();
    ASSERT_NE(android, nullptr);
    PrintTo(*android, "made %d", 3);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "made 3");
    EXPECT_EQ(State().printer, nullptr);  // creating installs nothing
}

// The printed list holds the surviving messages in the order they are logged: D, I, W, E.
struct MaskCase {
    const char* name;
    int mask;
    std::vector<std::string> printed;
};

// Lets gtest show the case by name; without it the parameter would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const MaskCase& c)
{
    return os << c.name;
}

class SetLevelMask : public ::testing::TestWithParam<MaskCase> {};

// The debug switch has to be on, or "D" would be missing whatever the mask says. Mask 5 is 1 + 4
// and lets debug and warn through. The VRL:: in front of the call is needed, since the bare name
// means the fixture class here.
TEST_P(SetLevelMask, LeavesOnlyTheMaskedLevels)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    LogCapture capture;
    VRL::SetLevelMask(GetParam().mask);
    VRL::LogDebug("T", "D");
    VRL::LogInfo("T", "I");
    VRL::LogWarn("T", "W");
    VRL::LogError("T", "E");
    std::vector<std::string> printed;
    for (const auto& line : capture.Lines()) printed.push_back(line.text);
    EXPECT_EQ(printed, GetParam().printed);
    // The mask belongs to the process-wide logger, so all four levels are turned on again.
    VRL::SetLevelMask(15);
}

INSTANTIATE_TEST_SUITE_P(Masks, SetLevelMask,
                         ::testing::Values(MaskCase{"Zero", 0, {}}, MaskCase{"ErrorOnly", 8, {"E"}},
                                           MaskCase{"All", 15, {"D", "I", "W", "E"}},
                                           MaskCase{"DebugAndWarn", 5, {"D", "W"}},
                                           MaskCase{"UnknownBitsOnly", 0x70, {}}),
                         [](const ::testing::TestParamInfo<MaskCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
