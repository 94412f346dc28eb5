// An exception inside an exported function stops at its boundary: it is
// logged under the function's name and the call answers its failure code,
// and the library goes on working. Each throwing allocation of a frame is
// made to throw, one at a time (the other exported functions make none:
// theirs do not throw).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <sstream>
#include <string>

#include "HostHarness.h"
#include "LogCapture.h"
#include "LogFiles.h"

namespace {

// While armed, the throwing allocation numbered throwAt (from 1) throws.
bool gArmed = false;
int gAllocations = 0;
int gThrowAt = 0;

void* Allocate(std::size_t size)
{
    return std::malloc(size != 0 ? size : 1);
}

}  // namespace

// Every form below takes its memory from malloc and gives it back to free,
// each one, so that a sanitizer's own forms never meet memory of these.
void* operator new(std::size_t size)
{
    if (gArmed && ++gAllocations == gThrowAt) throw std::bad_alloc();
    void* p = Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// The non-throwing forms stay out of the count: the library answers their
// failures without an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

// The compiler cannot see that these release what the forms above took.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using veduz_test::Det;
using veduz_test::HostFrame;
using veduz_test::PropertyScope;
using veduz_test::VeDuzLibrary;

// The log goes to a file: a log sink of the test's own could be where an
// allocation throws, inside the host stand-in.
class ExportedExceptionsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(veduz_host_log_set_file(logPath.c_str()), 0); }
    void TearDown() override
    {
        veduz_host_log_set_file(nullptr);
        std::remove(logPath.c_str());
    }

    // Runs call with its k-th throwing allocation throwing; returns how
    // many it made (fewer than k: the call ran whole).
    int RunThrowingAt(int k, const std::function<void()>& call)
    {
        gAllocations = 0;
        gThrowAt = k;
        gArmed = true;
        call();
        gArmed = false;
        return gAllocations;
    }
    // Lines of the log so far that name an exception in function.
    int ExceptionLines(const std::string& function) const
    {
        std::string prefix = function;
        prefix.resize(13, ' ');
        const std::string line =
            "VRL.VeDuz.MOTInterface: [" + prefix + ", 900] exception: std::bad_alloc";
        std::istringstream log(veduz_test::ReadFile(logPath));
        int count = 0;
        for (std::string text; std::getline(log, text);) {
            if (text.find(line) != std::string::npos) ++count;
        }
        return count;
    }
    // A frame that every tracker takes.
    static void FirstFrame(HostFrame& frame)
    {
        frame.SetFrame(1);
        frame.SetObjects({{MOT_LABEL_HUMAN, 10, 10, 60, 160, 0.9f},
                          {MOT_LABEL_CAT, 200, 10, 280, 70, 0.9f},
                          {MOT_LABEL_DOG, 400, 10, 480, 70, 0.9f}});
    }

    PropertyScope props;
    VeDuzLibrary lib;
    const std::string logPath = veduz_test::ScratchPath("exceptions.log");
};

TEST_F(ExportedExceptionsTest, ProcessAnswersInvalidArgumentAndTheNextFrameIsTracked)
{
    int k = 1;
    for (;; ++k) {
        void* handle = nullptr;
        MotInitParam init{};
        ASSERT_EQ(lib.Init(&handle, &init, sizeof(init)), RC_OK);
        HostFrame frame;
        FirstFrame(frame);
        MotResultCode ret = RC_OK;
        const int made = RunThrowingAt(
            k, [&] { ret = lib.Process(handle, frame.param(), sizeof(MotProcessParam)); });
        if (made < k) {
            EXPECT_EQ(ret, RC_OK);
            lib.Deinit(&handle);
            break;
        }
        EXPECT_EQ(ret, RC_InvalidArgument) << "allocation " << k;
        EXPECT_EQ(ExceptionLines("MotAlgoProcess"), k) << "allocation " << k;
        FirstFrame(frame);
        EXPECT_EQ(lib.Process(handle, frame.param(), sizeof(MotProcessParam)), RC_OK)
            << "allocation " << k;
        lib.Deinit(&handle);
        EXPECT_EQ(handle, nullptr);
    }
    EXPECT_GT(k, 1) << "Process made no throwing allocation: nothing was tried";
}

}  // namespace
