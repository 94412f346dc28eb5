#include "GoldenLog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace veduz_test {

namespace {

constexpr std::size_t kNone = std::string::npos;

// The banner's "Last Commit: <commit> Compiled at <time> <date> From branch
// <branch>": the three values, which every build has its own of. A banner
// whose fixed words changed is left as it is, so that the change shows.
void MaskBuild(std::string& text)
{
    const std::string commit = "Last Commit: ";
    const std::string compiled = " Compiled at ";
    const std::string branch = " From branch ";
    const std::size_t c = text.find(commit);
    if (c == kNone) return;
    const std::size_t t = text.find(compiled, c);
    if (t == kNone || text.find(branch, t) == kNone) return;
    text = text.substr(0, c + commit.size()) + "*" + compiled + "*" + branch + "*";
}

// The banner's project version, when it is the project's own: a new version
// needs no new recording. Any other version is left as it is, so that it
// shows.
void MaskVersion(std::string& text)
{
    const std::string version =
        std::string("Version Info: MotAlgo Project V") + VEDUZ_PROJECT_VERSION + ". ";
    const std::size_t at = text.find(version);
    if (at != kNone) text.replace(at, version.size(), "Version Info: MotAlgo Project V*. ");
}

// "[Time] <label>: <value> <unit>": the measured value.
void MaskTime(std::string& text)
{
    if (text.rfind("[Time] ", 0) != 0) return;
    const std::size_t colon = text.rfind(": ");
    if (colon == kNone) return;
    const std::size_t start = colon + 2;
    const std::size_t end = text.find(' ', start);
    if (end == kNone || end == start) return;
    text.replace(start, end - start, "*");
}

// "0x<hex digits>": addresses, which change from run to run.
void MaskPointers(std::string& text)
{
    for (std::size_t at = text.find("0x"); at != kNone; at = text.find("0x", at + 2)) {
        std::size_t end = at + 2;
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end > at + 2) text.replace(at + 2, end - at - 2, "*");
    }
}

std::string Masked(std::string text)
{
    MaskBuild(text);
    MaskVersion(text);
    MaskTime(text);
    MaskPointers(text);
    return text;
}

char LevelLetter(int prio)
{
    static const char kLetters[] = "??VDIWEF";
    return prio >= 0 && prio < 8 ? kLetters[prio] : '?';
}

// Position just past the threadtime header "MM-DD HH:MM:SS.mmm PID TID ", or
// kNone when the line has none.
std::size_t AfterThreadtimeHeader(const std::string& line)
{
    constexpr std::size_t kClock = 18;  // "MM-DD HH:MM:SS.mmm"
    if (line.size() <= kClock || line[kClock] != ' ') return kNone;
    std::size_t at = kClock;
    for (int field = 0; field < 2; ++field) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t digits = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
        if (at == digits || at >= line.size() || line[at] != ' ') return kNone;
    }
    return at + 1;
}

}  // namespace

std::string GoldenLine(int prio, const std::string& tag, const std::string& text)
{
    std::string line = std::string(1, LevelLetter(prio)) + " " + tag + ": ";
    // A message's own newlines are part of its fixed text.
    for (char c : Masked(text)) {
        if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
    return line;
}

std::string GoldenLineOfThreadtime(const std::string& line)
{
    const std::size_t start = AfterThreadtimeHeader(line);
    if (start == kNone) return line;
    const std::size_t colon = line.find(": ", start);
    if (colon == kNone) return line;
    return line.substr(start, colon + 2 - start) + Masked(line.substr(colon + 2));
}

std::vector<std::string> GoldenLinesOfLogFile(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(GoldenLineOfThreadtime(line));
    }
    return lines;
}

void ExpectGoldenLog(const std::string& name, const std::vector<std::string>& lines)
{
    if (const char* dir = std::getenv("VEDUZ_WRITE_GOLDEN_LOGS")) {
        const std::string path = std::string(dir) + "/" + name + ".log";
        std::ofstream out(path);
        for (const std::string& line : lines) out << line << '\n';
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        GTEST_SKIP() << "recorded " << lines.size() << " lines to " << path;
    }
    const std::string path = std::string(VEDUZ_GOLDEN_LOG_DIR) + "/" + name + ".log";
    std::ifstream file(path);
    ASSERT_TRUE(file) << "no recorded log " << path;
    std::vector<std::string> recorded;
    for (std::string line; std::getline(file, line);) recorded.push_back(line);

    std::size_t first = 0;
    while (first < lines.size() && first < recorded.size() && lines[first] == recorded[first]) {
        ++first;
    }
    if (first == lines.size() && first == recorded.size()) return;
    std::ostringstream report;
    report << name << ": " << lines.size() << " lines, recorded " << recorded.size()
           << "; first difference at line " << first + 1 << "\n";
    for (std::size_t i = first >= 3 ? first - 3 : 0; i < first; ++i) {
        report << "    same:     " << lines[i] << "\n";
    }
    report << "    recorded: " << (first < recorded.size() ? recorded[first] : "(end)") << "\n"
           << "    got:      " << (first < lines.size() ? lines[first] : "(end)") << "\n";
    ADD_FAILURE() << report.str();
}

}  // namespace veduz_test
