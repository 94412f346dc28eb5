// Recorded debug-on library logs: every line the library writes with its
// debug switches on, compared byte for byte with a log recorded before, so
// that no text, number or order of a line can change unnoticed.
//
// A golden line is "<level letter> <tag>: <text>", with what differs between
// builds and runs masked: the banner's project version, commit, build time
// and branch, the "[Time]" values and pointer values (dump addresses). The logs are kept
// packed in tests/data/golden_logs.tar.xz; the build unpacks them.
//
// Record them anew only when a change is meant to alter the library's log
// lines (a deliberate change, stated in the commit), never to make a failing
// test pass: run the golden-log tests with VEDUZ_WRITE_GOLDEN_LOGS=<dir>, which
// writes <dir>/<name>.log in place of comparing, then in <dir>
//   cmake -E tar cJf <checkout>/tests/data/golden_logs.tar.xz *.log
#pragma once

#include <string>
#include <vector>

namespace veduz_test {

// The golden form of one message as the library logged it (Android priority,
// full tag, text).
std::string GoldenLine(int prio, const std::string& tag, const std::string& text);

// The golden form of a line of the host's log file ("MM-DD HH:MM:SS.mmm PID
// TID L tag: text", logcat's threadtime layout); the line itself when it is
// not of that layout.
std::string GoldenLineOfThreadtime(const std::string& line);

// The golden lines of a host log file.
std::vector<std::string> GoldenLinesOfLogFile(const std::string& path);

// Fails the test unless lines equal the recorded log called name, line for
// line; reports the first differing line with its neighbours. With
// VEDUZ_WRITE_GOLDEN_LOGS set, writes the lines as that log instead and
// skips the test.
void ExpectGoldenLog(const std::string& name, const std::vector<std::string>& lines);

}  // namespace veduz_test
