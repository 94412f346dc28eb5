// The host's stand-in for the system log writes each message as the
// platform's log viewer shows it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "LogFiles.h"
#include "VeDuzPlatformHost.h"

// Messages enter through the platform's C logging call and are checked where they come out: in a
// log file read back line by line, or in a callback that collects them. The outputs are set by
// calls that take no handle, so each test chooses its output before logging and detaches it
// afterwards.
extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap);

namespace veduz_test {
namespace {

void LogAt(int prio, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    __android_log_vprint(prio, "VRL.VeDuz.Test", fmt, args);
    va_end(args);
}

void Log(const char* text)
{
    // Passed as an argument, so a percent sign in the text is not read as a format.
    LogAt(4, "%s", text);
}

// The text after "tag: " on each line of the file.
std::vector<std::string> Texts(const std::string& content)
{
    std::vector<std::string> texts;
    std::istringstream in(content);
    std::string line;
    const std::string marker = " I VRL.VeDuz.Test: ";
    while (std::getline(in, line)) {
        const auto at = line.find(marker);
        // A line without the header is kept, marked, so that it fails the comparison and shows
        // there.
        texts.push_back(at == std::string::npos ? "<no header: " + line + ">"
                                                : line.substr(at + marker.size()));
    }
    return texts;
}

TEST(HostLogTest, EachLineOfAMessageIsOneLogLineAndTrailingNewlinesAddNone)
{
    // Only newlines at the end are dropped: "gap\n\nafter" keeps its empty middle line, and "\n"
    // still gives one empty line.
    const struct {
        const char* message;
        std::vector<std::string> lines;
    } kCases[] = {
        {"plain", {"plain"}},
        {"ends in a newline\n", {"ends in a newline"}},
        {"two\n\n", {"two"}},
        {"first\nsecond\n", {"first", "second"}},
        {"gap\n\nafter", {"gap", "", "after"}},
        {"", {""}},
        {"\n", {""}},
    };
    for (const auto& c : kCases) {
        const std::string path = ScratchPath("log.txt");
        // Lines left from an earlier case or run would otherwise risk being counted.
        std::remove(path.c_str());
        veduz_host_log_set_stderr(0);
        ASSERT_EQ(veduz_host_log_set_file(path.c_str()), 0);
        Log(c.message);
        veduz_host_log_set_file(nullptr);
        EXPECT_EQ(Texts(ReadFile(path)), c.lines) << "message '" << c.message << "'";
    }
}

void RecordPriority(int prio, const char*, const char* text, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(prio) + " " + text);
}

TEST(HostLogTest, TheSinkTakesOnlyMessagesFromItsLowestPriority)
{
    std::vector<std::string> received;
    veduz_host_log_set_stderr(0);
    veduz_host_log_set_sink(&RecordPriority, &received);
    veduz_host_log_set_sink_priority(5);
    for (int prio = 3; prio <= 6; ++prio) LogAt(prio, "at %d", prio);
    veduz_host_log_set_sink_priority(0);
    LogAt(3, "all again");
    // The sink holds a pointer to the local vector, so it is unset before that goes out of scope.
    veduz_host_log_set_sink(nullptr, nullptr);
    EXPECT_EQ(received, (std::vector<std::string>{"5 at 5", "6 at 6", "3 all again"}));
}

}  // namespace
}  // namespace veduz_test
