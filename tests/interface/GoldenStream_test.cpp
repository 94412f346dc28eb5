// A long recorded stream replayed through libVeDuz.so: every frame's whole
// output list must match the stored record bit for bit. The same record is
// checked on every architecture, so it also pins x86-64 and arm64 together.
// On a mismatch the first differing frame's input and output lists are
// printed decoded, so the failure shows what changed.
//
// The record, tests/data/golden_stream.txt, holds one line per frame:
// "<frame> <returned count> <FNV-1a of the returned list>". Regenerate it
// only when a change is meant to alter the tracker's results (a deliberate
// change of behaviour, stated in the commit), never to make a failing test
// pass:
//   VEDUZ_WRITE_GOLDEN=$PWD/tests/data/golden_stream.txt build/host/tests/host_golden_test
// then check that the arm64 build reproduces it (ctest --preset arm64).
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
    const std::size_t used =
        4 +
        sizeof(MotObjectInfo) * static_cast<std::size_t>(count < 0 ? 0 : (count > 60 ? 60 : count));
    mix(bytes.data(), used);
    return h;
}

std::string DescribeObjects(const std::vector<MotObjectInfo>& objects)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const MotObjectInfo& o = objects[i];
        char line[160];
        std::snprintf(line, sizeof(line),
                      "  %2zu  label %3d  id %6d  box %5d %5d %5d %5d  conf %.9g\n", i, o.label,
                      o.id, o.left, o.top, o.right, o.bottom, static_cast<double>(o.conf));
        text << line;
    }
    return text.str();
}

std::vector<MotObjectInfo> ListedObjects(const HostFrame& frame)
{
    std::vector<MotObjectInfo> objects;
    const int32_t count = frame.count();
    for (int i = 0; i < count && i < MOT_OBJECT_LIST_CAPACITY; ++i) {
        objects.push_back(frame.Object(i));
    }
    return objects;
}

// The recorded line of every frame; with describeFrame > 0 the replay
// stops after that frame and *description receives its decoded lists.
std::vector<std::string> Replay(int describeFrame = 0, std::string* description = nullptr)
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
        const std::vector<MotObjectInfo> input = ListedObjects(frame);
        EXPECT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
        char line[64];
        std::snprintf(line, sizeof(line), "%d %d %016" PRIx64, f, frame.count(), HashOutput(frame));
        lines.push_back(line);
        if (f == describeFrame && description != nullptr) {
            *description = "input of frame " + std::to_string(f) + ":\n" + DescribeObjects(input) +
                           "output (" + line + "):\n" + DescribeObjects(ListedObjects(frame));
            break;
        }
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
    std::size_t first = lines.size();
    int mismatches = 0;
    for (std::size_t i = 0; i < lines.size() && mismatches < 5; ++i) {
        if (lines[i] == expected[i]) continue;
        ADD_FAILURE() << "frame " << i + 1 << ": got " << lines[i] << ", recorded " << expected[i];
        if (first == lines.size()) first = i;
        ++mismatches;
    }
    if (first < lines.size()) {
        std::string description;
        Replay(static_cast<int>(first) + 1, &description);
        ADD_FAILURE() << "first differing frame, replayed again:\n" << description;
    }
}

}  // namespace
