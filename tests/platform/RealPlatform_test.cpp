// libVeDuz.so on AOSP's own liblog and libcutils (Debian's build of them),
// with only the system properties from the host stand-in: the symbols must
// bind to the real libraries, the messages must reach the real log with
// their priorities, and the main calls must behave as on the stand-in.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostHarness.h"
#include "LogCapture.h"

namespace {

using veduz_test::Det;
using veduz_test::HostFrame;
using veduz_test::PropertyScope;
using veduz_test::VeDuzLibrary;

struct SymbolCase {
    const char* symbol;
    const char* library;  // file name the definition must come from
};

void PrintTo(const SymbolCase& c, std::ostream* os)
{
    *os << c.symbol;
}

class PlatformSymbol : public ::testing::TestWithParam<SymbolCase> {};

// libVeDuz.so leaves these undefined; the dynamic linker binds them in the
// global scope first, which is what RTLD_DEFAULT searches.
TEST_P(PlatformSymbol, BindsToTheExpectedLibrary)
{
    const SymbolCase& c = GetParam();
    VeDuzLibrary lib;
    void* address = dlsym(RTLD_DEFAULT, c.symbol);
    ASSERT_NE(address, nullptr) << dlerror();
    Dl_info info{};
    ASSERT_NE(dladdr(address, &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    EXPECT_NE(std::string(info.dli_fname).find(c.library), std::string::npos) << info.dli_fname;
}

INSTANTIATE_TEST_SUITE_P(
    Real, PlatformSymbol,
    ::testing::Values(SymbolCase{"__android_log_vprint", "/android/liblog.so"},
                      SymbolCase{"atrace_setup", "/android/libcutils.so"},
                      SymbolCase{"atrace_begin_body", "/android/libcutils.so"},
                      SymbolCase{"atrace_end_body", "/android/libcutils.so"},
                      SymbolCase{"atrace_is_ready", "/android/libcutils.so"},
                      SymbolCase{"atrace_enabled_tags", "/android/libcutils.so"},
                      SymbolCase{"__system_property_get", "libVeDuzPlatformHost.so"}),
    [](const ::testing::TestParamInfo<SymbolCase>& param) {
        return std::string(param.param.symbol);
    });

// Standard error into a file while it lives: the real liblog writes there.
class StderrToFile {
public:
    StderrToFile() : path(::testing::TempDir() + "veduz_real_log.txt")
    {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (file != nullptr) {
            dup2(fileno(file), STDERR_FILENO);
            std::fclose(file);
        }
    }
    ~StderrToFile() { Restore(); }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

    // Puts standard error back and returns what was written meanwhile.
    std::string Restore()
    {
        if (saved >= 0) {
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            close(saved);
            saved = -1;
        }
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(path.c_str());
        return text.str();
    }

private:
    std::string path;
    int saved = -1;
};

bool HasLine(const std::string& text, const std::string& tagAndPriority, const std::string& part)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(tagAndPriority) != std::string::npos &&
            line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(RealLog, CarriesTheLibrarysMessagesUnderTheirTagsAndPriorities)
{
    PropertyScope props;
    StderrToFile capture;
    VeDuzLibrary lib;
    void* handle = nullptr;
    MotInitParam init{};
    ASSERT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
    HostFrame frame;
    EXPECT_EQ(lib.Process(handle, frame.param(), 55), RC_InvalidArgument);
    lib.Deinit(&handle);
    const std::string text = capture.Restore();
    EXPECT_TRUE(HasLine(text, "VRL.VeDuz.CBaseAlgo I",
                        "Version Info: MotAlgo Project V" VEDUZ_PROJECT_VERSION))
        << text;
    EXPECT_TRUE(HasLine(text, "VRL.VeDuz.MOTInterface E", "sizeofParam = 55")) << text;
}

struct MainPathCase {
    const char* name;
    bool switchesOn;  // debug log, step timing and trace sections
};

void PrintTo(const MainPathCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealPlatformMainPath : public ::testing::TestWithParam<MainPathCase> {};

// Init, frames of every class, a reset, the argument checks, the bypass
// switch and Deinit, as the interface tests drive them on the stand-in.
TEST_P(RealPlatformMainPath, TracksResetsAndRefusesAsOnTheStandIn)
{
    const MainPathCase& c = GetParam();
    PropertyScope props;
    VeDuzLibrary lib;
    VEDUZ_HOST_DEBUG_SWITCHES(lib, c.switchesOn, c.switchesOn, c.switchesOn);
    EXPECT_STREQ(lib.GetVersion(), "MotAlgo Project V" VEDUZ_PROJECT_VERSION);
    void* handle = nullptr;
    MotInitParam init{};
    ASSERT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
    ASSERT_NE(handle, nullptr);

    const std::vector<Det> scene = {{MOT_LABEL_CAT, 10, 10, 110, 190, 0.9f},
                                    {MOT_LABEL_HUMAN, 160, 10, 260, 190, 0.9f},
                                    {MOT_LABEL_DOG, 310, 10, 410, 190, 0.8f},
                                    {7, 460, 10, 560, 190, 0.7f, 42}};
    auto labelsAndIds = [](const HostFrame& f) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int i = 0; i < f.count(); ++i) out.emplace_back(f.Object(i).label, f.Object(i).id);
        return out;
    };
    const std::vector<std::pair<int32_t, int32_t>> firstFrame = {
        {7, 42}, {MOT_LABEL_HUMAN, 1}, {MOT_LABEL_CAT, 1}, {MOT_LABEL_DOG, 1}};
    HostFrame frame;
    frame.SetFrame(1);
    frame.SetObjects(scene);
    ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    EXPECT_EQ(labelsAndIds(frame), firstFrame);

    // After a reset a new track waits for its second frame and counts from 1.
    ASSERT_EQ(lib.Reset(handle), RC_OK);
    frame.SetFrame(2);
    frame.SetObjects(scene);
    ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    EXPECT_EQ(frame.count(), 1);
    frame.SetFrame(3);
    frame.SetObjects(scene);
    ASSERT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK);
    EXPECT_EQ(labelsAndIds(frame), firstFrame);

    frame.param()->objects = nullptr;
    EXPECT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_InvalidArgument);
    EXPECT_EQ(lib.Reset(nullptr), static_cast<MotResultCode>(-1));

    props.Set("vendor.camera.vrl.MotAlgo.bypass", "1");
    void* untouched = &init;
    EXPECT_EQ(lib.Init(&untouched, &init, sizeof(init)), RC_OK);
    EXPECT_EQ(untouched, static_cast<void*>(&init));
    props.Set("vendor.camera.vrl.MotAlgo.bypass", nullptr);

    lib.Deinit(&handle);
    EXPECT_EQ(handle, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Switches, RealPlatformMainPath,
                         ::testing::Values(MainPathCase{"Off", false}, MainPathCase{"On", true}),
                         [](const ::testing::TestParamInfo<MainPathCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
