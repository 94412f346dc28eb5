// The host's stand-in for the system log writes each message as the
// platform's log viewer shows it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "LogFiles.h"
#include "VeDuzPlatformHost.h"

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap);

namespace veduz_test {
namespace {

void Log(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    __android_log_vprint(4, "VRL.VeDuz.Test", fmt, args);
    va_end(args);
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
        texts.push_back(at == std::string::npos ? "<no header: " + line + ">"
                                                : line.substr(at + marker.size()));
    }
    return texts;
}

TEST(HostLogTest, EachLineOfAMessageIsOneLogLineAndTrailingNewlinesAddNone)
{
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
        std::remove(path.c_str());
        veduz_host_log_set_stderr(0);
        ASSERT_EQ(veduz_host_log_set_file(path.c_str()), 0);
        Log("%s", c.message);
        veduz_host_log_set_file(nullptr);
        EXPECT_EQ(Texts(ReadFile(path)), c.lines) << "message '" << c.message << "'";
    }
}

}  // namespace
}  // namespace veduz_test
