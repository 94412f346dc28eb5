// A long recorded stream replayed through libVeDuz.so: every frame's whole
// output list must match the stored record bit for bit. The same record is
// checked on every architecture, so it also pins x86-64 and arm64 together.
// Set VEDUZ_WRITE_GOLDEN=<path> to record a new file instead.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostHarness.h"
#include "LogCapture.h"
#include "SyntheticStream.h"

namespace {

using veduz_test::HostFrame;
using veduz_test::PropertyScope;
using veduz_test::SyntheticStream;
using veduz_test::VeDuzLibrary;

constexpr int kFrames = 3000;
constexpr int kResetAtFrame = 1700;

// FNV-1a over the returned count and entries.
uint64_t HashOutput(const HostFrame& frame)
{
    uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&h](const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    };
    const std::vector<unsigned char> bytes = frame.ListBytes();
    const int32_t count = frame.count();
    const std::size_t used = 4 + sizeof(MotObjectInfo) * static_cast<std::size_t>(
                                     count < 0 ? 0 : (count > 60 ? 60 : count));
    mix(bytes.data(), used);
    return h;
}

std::vector<std::string> Replay()
{
    VeDuzLibrary lib;
    void* handle = nullptr;
    MotInitParam init{};
    EXPECT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
    SyntheticStream stream(20261222, 12);
    HostFrame frame;
    std::vector<std::string> lines;
    for (int f = 1; f <= kFrames; ++f) {
        if (f == kResetAtFrame) {
            EXPECT_EQ(lib.Reset(handle), RC_OK);
        }
        frame.SetFrame(static_cast<uint64_t>(f));
        frame.SetObjects(stream.NextFrame());
        EXPECT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
        char line[64];
        std::snprintf(line, sizeof(line), "%d %d %016" PRIx64, f, frame.count(),
                      HashOutput(frame));
        lines.push_back(line);
    }
    lib.Deinit(&handle);
    return lines;
}

TEST(GoldenStream, EveryFramesOutputMatchesTheRecord)
{
    PropertyScope props;
    const std::vector<std::string> lines = Replay();
    if (const char* out = std::getenv("VEDUZ_WRITE_GOLDEN")) {
        std::ofstream file(out);
        for (const auto& line : lines) file << line << '\n';
        GTEST_SKIP() << "recorded " << lines.size() << " frames to " << out;
    }
    std::ifstream file(VEDUZ_GOLDEN_STREAM);
    ASSERT_TRUE(file) << VEDUZ_GOLDEN_STREAM;
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);) expected.push_back(line);
    ASSERT_EQ(expected.size(), lines.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < lines.size() && mismatches < 5; ++i) {
        if (lines[i] != expected[i]) {
            ADD_FAILURE() << "frame " << i + 1 << ": got " << lines[i] << ", recorded "
                          << expected[i];
            ++mismatches;
        }
    }
}

}  // namespace
