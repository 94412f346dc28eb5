// The library's whole debug-on log of a three-class stream (humans, cats,
// dogs, other objects, invalid boxes, a crowd, frames with nothing to track,
// a reset), compared with the recorded log line for line (see GoldenLog.h). Run on every build, so
// the debug lines also come out the same on x86-64 and arm64.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GoldenLog.h"
#include "HostHarness.h"
#include "LogCapture.h"
#include "SyntheticStream.h"

namespace {

using veduz_test::CapturedLog;
using veduz_test::Det;
using veduz_test::HostFrame;
using veduz_test::LogCapture;
using veduz_test::PropertyScope;
using veduz_test::SyntheticStream;
using veduz_test::VeDuzLibrary;

constexpr uint64_t kSeed = 20261222;
constexpr int kObjectsPerClass = 4;
constexpr int kFrames = 120;
constexpr int kResetAtFrame = 90;

bool IsTracked(const Det& d)
{
    return d.label == MOT_LABEL_HUMAN || d.label == MOT_LABEL_CAT || d.label == MOT_LABEL_DOG;
}

// Frame f of the scene: the stream's frame, but for a few frames that take
// the frame driver's rarer paths.
std::vector<Det> SceneFrame(SyntheticStream& stream, int f)
{
    std::vector<Det> dets = stream.NextFrame();
    if (f == 20 || f == 110) {
        // Nothing of a tracked class: the list comes back as it went in.
        dets.erase(std::remove_if(dets.begin(), dets.end(), IsTracked), dets.end());
    } else if (f == 60) {
        // A crowd: more humans than a frame tracks.
        for (int k = 0; k < 16; ++k) {
            const int32_t left = 40 + 100 * (k % 8);
            const int32_t top = 600 + 300 * (k / 8);
            dets.push_back(Det{MOT_LABEL_HUMAN, left, top, left + 60, top + 150, 0.9f, k});
        }
    } else if (f == 80) {
        dets.clear();
    }
    return dets;
}

TEST(StreamDebugLog, ThreeClassStreamLogsAsRecorded)
{
    PropertyScope props;
    VeDuzLibrary lib;
    VEDUZ_HOST_DEBUG_SWITCHES(lib, true, true, true);
    props.Set("debug.atrace.tags.enableflags", "0x400");
    LogCapture capture;

    void* handle = nullptr;
    MotInitParam init{};
    ASSERT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
    SyntheticStream stream(kSeed, kObjectsPerClass);
    HostFrame frame;
    for (int f = 1; f <= kFrames; ++f) {
        if (f == kResetAtFrame) {
            EXPECT_EQ(lib.Reset(handle), RC_OK);
        }
        frame.SetFrame(static_cast<uint64_t>(f));
        frame.SetObjects(SceneFrame(stream, f));
        ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    }
    lib.Deinit(&handle);

    std::vector<std::string> lines;
    for (const CapturedLog& line : capture.Lines()) {
        lines.push_back(veduz_test::GoldenLine(line.prio, line.tag, line.text));
    }
    veduz_test::ExpectGoldenLog("three-class-stream", lines);
}

}  // namespace
