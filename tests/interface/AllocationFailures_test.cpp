// Every allocation made inside an exported call failed in turn. For Init,
// the first frame, a steady frame, a frame in which 35 tracks are born,
// Reset and Deinit, the n-th allocation of that call fails, for every n until
// the call completes without reaching it; each time the whole life of an
// instance runs around it. Each failure must give a documented result code
// and no exception across the boundary, leave the instance usable (every
// later call succeeds) and, after a reset, tracking exactly as a fault-free
// instance after its own reset, and leave nothing allocated once the instance
// is released. Once with the debug switches off and once with all on (each
// in its own process: the switches are read once).
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "HostHarness.h"
#include "PrivateDumpDirectory.h"
#include "VeDuzPlatformHost.h"

namespace {

using veduz_test::Det;
using veduz_test::HostFrame;
using veduz_test::VeDuzLibrary;

enum class Call { Init, Frame, Reset, Deinit };

struct Step {
    Call call;
    const char* name;  // set for the steps whose allocations are failed
    int frame = -1;    // index into the frames, for Call::Frame
};

using Frames = std::vector<std::vector<Det>>;
using Lists = std::vector<std::vector<unsigned char>>;

// Three of each class moving two pixels a frame.
std::vector<Det> SceneFrame(int k)
{
    std::vector<Det> dets;
    for (int32_t label : {MOT_LABEL_HUMAN, MOT_LABEL_CAT, MOT_LABEL_DOG}) {
        for (int i = 0; i < 3; ++i) {
            const int32_t x = 20 + 150 * i + 2 * k;
            const int32_t y = 20 + 200 * (label - 1);
            dets.push_back({label, x, y, x + 80, y + 160, 0.9f});
        }
    }
    dets.push_back({7, 5, 5, 40, 40, 0.5f});  // an other object
    return dets;
}

// 15 humans, 15 cats and 5 dogs where no track is: 35 tracks are born.
std::vector<Det> CrowdFrame(int k)
{
    std::vector<Det> dets;
    const struct {
        int32_t label;
        int count;
    } classes[] = {{MOT_LABEL_HUMAN, 15}, {MOT_LABEL_CAT, 15}, {MOT_LABEL_DOG, 5}};
    int cell = 0;
    for (const auto& c : classes) {
        for (int i = 0; i < c.count; ++i, ++cell) {
            const int32_t x = 1000 + 90 * (cell % 10) + 2 * k;
            const int32_t y = 800 + 120 * (cell / 10);
            dets.push_back({c.label, x, y, x + 60, y + 100, 0.9f});
        }
    }
    return dets;
}

const Frames kFrames = {SceneFrame(0), SceneFrame(1), SceneFrame(2),
                        SceneFrame(3), CrowdFrame(0), CrowdFrame(1)};

// An instance's life; the frames after the reset are compared.
const std::vector<Step> kLife = {
    {Call::Init, "Init"},
    {Call::Frame, "first frame", 0},
    {Call::Frame, nullptr, 1},
    {Call::Frame, nullptr, 2},
    {Call::Frame, "steady frame", 3},
    {Call::Frame, "frame with 35 tracks born", 4},
    {Call::Frame, nullptr, 5},
    {Call::Reset, "Reset"},
    {Call::Frame, nullptr, 0},
    {Call::Frame, nullptr, 1},
    {Call::Frame, nullptr, 4},
    {Call::Deinit, "Deinit"},
};
constexpr std::size_t kFirstCompared = 8;

bool Documented(Call call, MotResultCode code)
{
    switch (call) {
        case Call::Init:
            return code == RC_OK || code == RC_NullPointer || code == RC_InitFailed;
        case Call::Frame:
        case Call::Reset:
            return code == RC_OK || code == RC_InvalidArgument;
        case Call::Deinit:
            return true;
    }
    return false;
}

class AllocationFailureSweep : public ::testing::Test {
protected:
    struct Run {
        long allocations = 0;  // made by the armed call
        bool injected = false;
        MotResultCode code = RC_OK;
        Lists compared;
        std::size_t leftAllocated = 0;
    };

    // One exported call; only the call itself is armed, when it is the
    // faulted one.
    MotResultCode Do(const Step& step, void** handle, MotInitParam* init, HostFrame* frame,
                     bool armed, long failAt, Run* run)
    {
        if (armed) veduz_test::ArmAllocationFailure(failAt);
        MotResultCode code = RC_Error;
        try {
            switch (step.call) {
                case Call::Init:
                    code = lib.Init(handle, init, sizeof(*init));
                    break;
                case Call::Frame:
                    code = lib.Process(*handle, frame->param(), sizeof(MotProcessParam));
                    break;
                case Call::Reset:
                    code = lib.Reset(*handle);
                    break;
                case Call::Deinit:
                    lib.Deinit(handle);
                    code = *handle == nullptr ? RC_OK : RC_Error;
                    break;
            }
        } catch (...) {
            veduz_test::DisarmAllocationFailure();
            ADD_FAILURE() << "an exception crossed the boundary of " << step.name;
        }
        if (!armed) return code;
        run->allocations = veduz_test::DisarmAllocationFailure();
        run->injected = veduz_test::AllocationFailureInjected();
        run->code = code;
        return code;
    }

    // The instance's life with the n-th allocation of step `faulted` failed
    // (failAt 0: none).
    Run Live(std::size_t faulted, long failAt)
    {
        Run run;
        void* handle = nullptr;
        MotInitParam init{};
        for (std::size_t i = 0; i < kLife.size(); ++i) {
            const Step& step = kLife[i];
            HostFrame frame;
            if (step.call == Call::Frame) {
                frame.SetFrame(++frameNumber, 7);
                frame.SetImage(pixels.data(), 16, 16);
                frame.SetObjects(kFrames[static_cast<std::size_t>(step.frame)]);
            }
            const MotResultCode code = Do(step, &handle, &init, &frame, i == faulted, failAt, &run);
            if (i == faulted) {
                EXPECT_TRUE(Documented(step.call, code)) << step.name << ": " << code;
                // A failed Init leaves no instance: the host makes another.
                if (step.call == Call::Init && code != RC_OK) {
                    EXPECT_EQ(handle, nullptr);
                    EXPECT_EQ(init.reservedArea, nullptr);
                    EXPECT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
                }
                if (step.call == Call::Reset && code != RC_OK) {
                    EXPECT_EQ(lib.Reset(handle), RC_OK);
                }
            } else {
                EXPECT_EQ(code, RC_OK) << "step " << i << " after a failure in step " << faulted
                                       << ", allocation " << failAt;
            }
            if (step.call == Call::Frame && i >= kFirstCompared) {
                run.compared.push_back(frame.ListBytes());
            }
        }
        run.leftAllocated = veduz_test::BlocksLeftAllocated();
        return run;
    }

    void Sweep()
    {
        // Also makes the process's one-time allocations (log printer, trace
        // setup) before any is counted.
        const Run reference = Live(kLife.size(), 0);
        ASSERT_EQ(reference.compared.size(), 3u);
        long cases = 0;
        for (std::size_t s = 0; s < kLife.size(); ++s) {
            if (kLife[s].name == nullptr) continue;
            long failures = 0;
            long n = 1;
            for (;; ++n) {
                const Run run = Live(s, n);
                if (!run.injected) break;
                ++cases;
                if (run.code != RC_OK) ++failures;
                EXPECT_TRUE(run.compared == reference.compared)
                    << kLife[s].name << ", allocation " << n
                    << ": tracking after the reset differs";
                EXPECT_EQ(run.leftAllocated, 0u)
                    << kLife[s].name << ", allocation " << n << ": blocks left after Deinit";
                if (HasFailure()) return;
            }
            std::cout << kLife[s].name << ": " << n - 1 << " allocations failed in turn, "
                      << failures << " of them failed the call\n";
            // The instance itself is allocated: the sweep sees the library.
            if (kLife[s].call == Call::Init) {
                EXPECT_GT(n, 1) << "no allocation of Init was seen";
            }
        }
        std::cout << cases << " cases; failed: " << veduz_test::FailedAllocations() << "\n";
        RecordProperty("cases", static_cast<int>(cases));
    }

    VeDuzLibrary lib;
    std::vector<unsigned char> pixels = std::vector<unsigned char>(16 * 16 * 3 / 2, 0x80);
    uint64_t frameNumber = 0;
};

TEST_F(AllocationFailureSweep, SwitchesOff)
{
    VEDUZ_HOST_DEBUG_SWITCHES(lib, false);
    Sweep();
}

TEST_F(AllocationFailureSweep, SwitchesOn)
{
    VEDUZ_HOST_DEBUG_SWITCHES(lib, true, true, true, false, true);
    veduz_host_property_set("debug.atrace.tags.enableflags", "0x400");
    // Dumps are written where the machine allows a private directory;
    // elsewhere each one fails at its file, after its allocations.
    veduz_test::PrivateDumpDirectory directory;
    std::string why;
    if (!directory.Enter(64u << 20, &why)) std::cout << "dumps fail at their file: " << why << "\n";
    Sweep();
}

}  // namespace
