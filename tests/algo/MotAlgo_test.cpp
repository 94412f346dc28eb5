// The algorithm object's life cycle, with allocation failures injected into
// the non-throwing allocations it makes.
#include "algo/MotAlgo.h"

#include <gtest/gtest.h>

#include <new>

#include "LogCapture.h"
#include "diag/Logger.h"

namespace {

// Counts non-throwing allocations; the one numbered failAt (from 1) fails.
int gNothrowAllocations = 0;
int gFailAt = 0;

}  // namespace

// Memory still comes from the ordinary operator new, so the ordinary
// operator delete releases it.
namespace {

bool FailThisAllocation()
{
    ++gNothrowAllocations;
    return gFailAt != 0 && gNothrowAllocations == gFailAt;
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (FailThisAllocation()) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (FailThisAllocation()) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

extern "C" MotResultCode MotAlgoInit(void** algoPtr, MotInitParam* param, uint64_t sizeofParam);
extern "C" void MotAlgoDeinit(void** algo);

namespace {

using veduz_test::LogCapture;
using veduz_test::PropertyScope;

class MotAlgoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first message creates the log printer; get that done first.
        VRL::LogError("test", "start");
        gNothrowAllocations = 0;
        gFailAt = 0;
    }
    void TearDown() override { gFailAt = 0; }
    PropertyScope props;
    LogCapture capture;
};

TEST_F(MotAlgoTest, FailedTrackerInitStillInitialisesTheOthersThenDeinitialisesAll)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    MotAlgo algo;
    MotInitParam init{};
    gFailAt = 3;  // 1: tracker array, 2: human solver, 3: cat solver, 4: dog solver
    EXPECT_EQ(algo.MotInit(&init), RC_Error);
    gFailAt = 0;
    EXPECT_EQ(gNothrowAllocations, 4) << "the dog tracker's Init runs after the cat's failed";
    EXPECT_EQ(capture.Count("[MotInit      ,  36] init fail!!!!!!!!"), 1);
    EXPECT_EQ(capture.Count("[Deinit       , 833] Deinit"), 3);
    EXPECT_EQ(init.reservedArea, algo.ReservedArea());
    ASSERT_NE(algo.Trackers(), nullptr) << "the array stays for the destructor";
    capture.Clear();
}

TEST_F(MotAlgoTest, FailedTrackerArrayIsReported)
{
    MotAlgo algo;
    MotInitParam init{};
    gFailAt = 1;
    EXPECT_EQ(algo.MotInit(&init), RC_Error);
    EXPECT_EQ(capture.Count("[MotInit      ,  27] create object failed"), 1);
    EXPECT_EQ(algo.Trackers(), nullptr);
}

TEST_F(MotAlgoTest, FailedInitThroughTheInterfaceLeavesNoHandleAndNoDanglingArea)
{
    MotInitParam init{};
    void* handle = &init;
    gFailAt = 3;  // 1: instance, 2: tracker array, 3: human solver
    EXPECT_EQ(MotAlgoInit(&handle, &init, sizeof(init)), RC_InitFailed);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(init.reservedArea, nullptr);
    EXPECT_EQ(capture.Count("algo Init failed! ret = RC_Error"), 1);

    gNothrowAllocations = 0;
    gFailAt = 1;
    EXPECT_EQ(MotAlgoInit(&handle, &init, sizeof(init)), RC_NullPointer);
    EXPECT_EQ(capture.Count("[MotAlgoInit  ,  65] new handle failed!"), 1);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(MotAlgoTest, ResetOfAFreshInstanceLogsItsEntry)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    MotAlgo algo;
    MotInitParam init{};
    ASSERT_EQ(algo.MotInit(&init), RC_OK);
    capture.Clear();
    EXPECT_EQ(algo.MotReset(), RC_OK);
    EXPECT_EQ(capture.Count("[MotReset     , 473] enter"), 1);
    EXPECT_EQ(capture.Count("Enter Func: Reset line: 62"), 1);
    EXPECT_EQ(algo.MotDeinit(), RC_OK);
}

}  // namespace
