// Camera instances on parallel threads, as a phone with several cameras
// drives them: each instance must track exactly as it does alone (up to the
// numbers its identifiers get), and no (class, id) may ever be shown by two
// instances. Run under ThreadSanitizer too, where any data race fails it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HostHarness.h"
#include "LogCapture.h"
#include "SyntheticStream.h"

namespace {

using veduz_test::HostFrame;
using veduz_test::PropertyScope;
using veduz_test::SyntheticStream;
using veduz_test::VeDuzLibrary;

constexpr int kInstances = 4;
constexpr int kObjectsPerClass = 8;

// Only instance 0 resets itself, now and then, before these frames.
bool ResetsBefore(int instance, int frame)
{
    return instance == 0 && frame % 700 == 0;
}

bool IsTracked(int32_t label)
{
    return label == MOT_LABEL_HUMAN || label == MOT_LABEL_CAT || label == MOT_LABEL_DOG;
}

// Identifiers renumbered per class in order of first appearance since the
// last reset: two runs that differ only in the numbers drawn compare equal.
class IdRenumbering {
public:
    void Restart()
    {
        canonical.clear();
        next.clear();
    }
    int32_t Canonical(int32_t label, int32_t id)
    {
        const auto key = std::make_pair(label, id);
        const auto found = canonical.find(key);
        if (found != canonical.end()) return found->second;
        const int32_t value = ++next[label];
        canonical.emplace(key, value);
        return value;
    }

private:
    std::map<std::pair<int32_t, int32_t>, int32_t> canonical;
    std::map<int32_t, int32_t> next;
};

// The instance that showed each (class, id) first. The counters never
// restart while several instances live, so an id that shows up in a second
// instance was handed out twice.
class IdOwners {
public:
    // Claims the frame's ids for the instance; describes every id another
    // instance showed before.
    std::string Claim(int instance, const HostFrame& frame)
    {
        std::ostringstream clashes;
        std::lock_guard<std::mutex> lock(mutex);
        for (int i = 0; i < frame.count(); ++i) {
            const MotObjectInfo o = frame.Object(i);
            if (!IsTracked(o.label)) continue;
            const auto owner = owners.emplace(std::make_pair(o.label, o.id), instance).first;
            if (owner->second != instance) {
                clashes << " class " << o.label << " id " << o.id << " of instance "
                        << owner->second;
            }
        }
        return clashes.str();
    }

private:
    std::mutex mutex;
    std::map<std::pair<int32_t, int32_t>, int> owners;
};

// FNV-1a over the returned count and records, tracked ids renumbered.
uint64_t FrameHash(const HostFrame& frame, IdRenumbering& ids)
{
    uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    };
    const int32_t count = frame.count();
    mix(&count, sizeof count);
    for (int i = 0; i < count && i < MOT_OBJECT_LIST_CAPACITY; ++i) {
        MotObjectInfo o = frame.Object(i);
        if (IsTracked(o.label)) o.id = ids.Canonical(o.label, o.id);
        mix(&o, sizeof o);
    }
    return h;
}

struct RunResult {
    std::vector<uint64_t> hashes;  // one per frame
    std::string failures;          // empty when every call succeeded and no id clashed
};

// Drives one initialised instance through its own scene. owners is null
// when the instance runs alone.
RunResult Drive(const VeDuzLibrary& lib, void* handle, int instance, int frames, IdOwners* owners)
{
    RunResult result;
    SyntheticStream stream(7000 + static_cast<uint64_t>(instance), kObjectsPerClass);
    HostFrame frame;
    IdRenumbering ids;
    for (int f = 1; f <= frames; ++f) {
        if (ResetsBefore(instance, f)) {
            if (lib.Reset(handle) != RC_OK)
                result.failures += " reset failed at frame " + std::to_string(f);
            ids.Restart();
        }
        frame.SetFrame(static_cast<uint64_t>(f));
        frame.SetObjects(stream.NextFrame());
        if (lib.Process(handle, frame.param(), sizeof(MotProcessParam)) != RC_OK) {
            result.failures += " process failed at frame " + std::to_string(f);
        }
        if (owners != nullptr) {
            const std::string clashes = owners->Claim(instance, frame);
            // The first clash tells enough; later frames repeat it.
            if (!clashes.empty() && result.failures.empty()) {
                result.failures = "frame " + std::to_string(f) + ":" + clashes;
            }
        }
        result.hashes.push_back(FrameHash(frame, ids));
    }
    return result;
}

RunResult RunAlone(const VeDuzLibrary& lib, int instance, int frames)
{
    void* handle = nullptr;
    MotInitParam init{};
    if (lib.Init(&handle, &init, sizeof(init)) != RC_OK) return {{}, "init failed"};
    RunResult result = Drive(lib, handle, instance, frames, nullptr);
    lib.Deinit(&handle);
    return result;
}

// Holds every thread until all have arrived.
class Barrier {
public:
    explicit Barrier(int count) : waiting(count) {}
    void ArriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (--waiting == 0) {
            released.notify_all();
            return;
        }
        released.wait(lock, [this] { return waiting == 0; });
    }

private:
    std::mutex mutex;
    std::condition_variable released;
    int waiting;
};

// Each instance is created, driven and released on its own thread, so that
// the library's first calls (switches, logger, trace setup) race as well.
// All instances live while any of them tracks: the counters then never
// restart, so an id seen in two instances was handed out twice.
std::vector<RunResult> RunTogether(const VeDuzLibrary& lib, int frames)
{
    std::vector<RunResult> results(kInstances);
    IdOwners owners;
    Barrier allCreated(kInstances);
    Barrier allDone(kInstances);
    std::vector<std::thread> threads;
    for (int k = 0; k < kInstances; ++k) {
        threads.emplace_back([&, k] {
            void* handle = nullptr;
            MotInitParam init{};
            const bool created = lib.Init(&handle, &init, sizeof(init)) == RC_OK;
            allCreated.ArriveAndWait();
            if (created) {
                results[k] = Drive(lib, handle, k, frames, &owners);
            } else {
                results[k].failures = "init failed";
            }
            allDone.ArriveAndWait();
            lib.Deinit(&handle);
        });
    }
    for (std::thread& thread : threads) thread.join();
    return results;
}

struct StressCase {
    const char* name;
    bool switchesOn;  // debug log, step timing and camera trace sections
    int frames;
};

void PrintTo(const StressCase& c, std::ostream* os)
{
    *os << c.name << ", " << c.frames << " frames";
}

class ConcurrentInstances : public ::testing::TestWithParam<StressCase> {};

TEST_P(ConcurrentInstances, TrackAsAloneWithIdsNeverShared)
{
    const StressCase& c = GetParam();
    PropertyScope props;
    VeDuzLibrary lib;
    VEDUZ_HOST_DEBUG_SWITCHES(lib, c.switchesOn, c.switchesOn, c.switchesOn);
    if (c.switchesOn) props.Set("debug.atrace.tags.enableflags", "0x400");

    // Together first, so that the first calls of the process are concurrent.
    const std::vector<RunResult> together = RunTogether(lib, c.frames);
    std::vector<RunResult> alone;
    for (int k = 0; k < kInstances; ++k) {
        alone.push_back(RunAlone(lib, k, c.frames));
        ASSERT_EQ(alone[k].failures, "") << "instance " << k << " alone";
    }
    for (int k = 0; k < kInstances; ++k) {
        SCOPED_TRACE("instance " + std::to_string(k));
        EXPECT_EQ(together[k].failures, "");
        ASSERT_EQ(together[k].hashes.size(), alone[k].hashes.size());
        for (std::size_t f = 0; f < alone[k].hashes.size(); ++f) {
            if (together[k].hashes[f] != alone[k].hashes[f]) {
                ADD_FAILURE() << "frame " << f + 1 << " differs from the lone run";
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, ConcurrentInstances,
                         ::testing::Values(StressCase{"Off", false, 3000},
                                           StressCase{"On", true, 1000}),
                         [](const ::testing::TestParamInfo<StressCase>& param) {
                             return std::string(param.param.name);
                         });

// One camera's calls: create, track, forget, track until the new tracks are
// confirmed, release; then once more, briefly. Each frame shows a person, a
// cat and a dog; shown is how many of them come back tracked, as alone (a
// tracker's first frame confirms at once, a frame after a reset does not).
enum class Step { Init, Process, Reset, Deinit };
struct LifeStep {
    Step step;
    int shown;
};
constexpr LifeStep kCameraLife[] = {{Step::Init, 0},    {Step::Process, 3}, {Step::Reset, 0},
                                    {Step::Process, 0}, {Step::Process, 3}, {Step::Deinit, 0},
                                    {Step::Init, 0},    {Step::Process, 3}, {Step::Deinit, 0}};
constexpr int kLifeSteps = static_cast<int>(sizeof(kCameraLife) / sizeof(kCameraLife[0]));

struct Camera {
    void* handle = nullptr;
    bool live = false;
    HostFrame frame;
};

// Runs both cameras' lives in the order of order's bits (1: camera 1 takes
// the next step). Returns what went wrong, or an empty text.
std::string RunInterleaving(const VeDuzLibrary& lib, unsigned order)
{
    Camera cameras[2];
    int next[2] = {0, 0};
    // The camera that showed each (class, id) since the counters last restarted.
    std::map<std::pair<int32_t, int32_t>, int> owners;
    for (int s = 0; s < 2 * kLifeSteps; ++s) {
        const int k = static_cast<int>((order >> s) & 1u);
        Camera& camera = cameras[k];
        const LifeStep& life = kCameraLife[next[k]++];
        const Step step = life.step;
        const std::string where = "step " + std::to_string(s) + ", camera " + std::to_string(k);
        if (step == Step::Init) {
            MotInitParam init{};
            if (lib.Init(&camera.handle, &init, sizeof(init)) != RC_OK)
                return where + ": init failed";
            camera.live = true;
        } else if (step == Step::Reset) {
            if (lib.Reset(camera.handle) != RC_OK) return where + ": reset failed";
            // Alone, the reset restarts the counters: old ids may come back.
            if (!cameras[1 - k].live) owners.clear();
        } else if (step == Step::Deinit) {
            lib.Deinit(&camera.handle);
            if (camera.handle != nullptr) return where + ": the handle was not nulled";
            camera.live = false;
        } else {
            const int32_t x = 300 * k;
            camera.frame.SetObjects({{MOT_LABEL_HUMAN, x + 10, 10, x + 60, 110, 0.9f},
                                     {MOT_LABEL_CAT, x + 100, 10, x + 140, 40, 0.9f},
                                     {MOT_LABEL_DOG, x + 200, 10, x + 250, 50, 0.9f}});
            if (lib.Process(camera.handle, camera.frame.param(), sizeof(MotProcessParam)) != RC_OK)
                return where + ": process failed";
            if (camera.frame.count() != life.shown) {
                return where + ": " + std::to_string(camera.frame.count()) + " objects, not " +
                       std::to_string(life.shown);
            }
            for (int i = 0; i < camera.frame.count(); ++i) {
                const MotObjectInfo o = camera.frame.Object(i);
                const auto owner = owners.emplace(std::make_pair(o.label, o.id), k).first;
                if (owner->second != k) {
                    return where + ": class " + std::to_string(o.label) + " id " +
                           std::to_string(o.id) + " was shown by the other camera";
                }
            }
        }
    }
    return "";
}

// Every order in which two cameras' calls can follow one another (on one
// thread; the threads' races are the test above): every call succeeds and
// no (class, id) is ever shown by both, whichever camera resets or comes and
// goes while the other tracks.
TEST(TwoCameras, NoIdIsShownByBothInAnyOrderOfTheirCalls)
{
    PropertyScope props;
    VeDuzLibrary lib;
    int orders = 0;
    for (unsigned order = 0; order < (1u << (2 * kLifeSteps)); ++order) {
        if (__builtin_popcount(order) != kLifeSteps) continue;
        ++orders;
        const std::string failure = RunInterleaving(lib, order);
        ASSERT_EQ(failure, "") << "order 0x" << std::hex << order;
    }
    EXPECT_EQ(orders, 48620);  // 18 choose 9
}

}  // namespace
