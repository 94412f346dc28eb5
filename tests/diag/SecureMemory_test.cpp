/*
 * Table-driven checks of the return codes of memcpy_s and memset_s and of the exact bytes they
 * write. Each parameterized test fills a buffer with guard bytes, makes one call at an offset
 * inside it, then walks the whole buffer, so a stray write before or after the destination fails
 * like a wrong byte within it. The expected outcome comes from the table row. A count above
 * capacity gives 162 in both functions, but the copy zeroes the destination while the fill still
 * runs up to capacity.
 */
#include "diag/SecureMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Differs from the fill value 0x3C, from zero, and from the source and destination patterns used
// below, so a byte that was overwritten cannot pass for an untouched one.
constexpr unsigned char kGuard = 0xA5;

// The destination's state after a call, over its first kBuffer bytes.
enum class Dest { Untouched, Copied, Zeroed, Filled };

struct CopyCase {
    const char* name;
    std::size_t destMax;
    std::size_t count;
    int srcOffset;  // source position relative to dest inside one buffer; 99: a separate buffer,
                    // -99: null
    bool nullDest;
    int code;
    Dest after;
};

class MemcpyS : public ::testing::TestWithParam<CopyCase> {};

TEST_P(MemcpyS, ReturnsCodeAndLeavesDestinationAsStated)
{
    const CopyCase& c = GetParam();
    std::vector<unsigned char> arena(64, kGuard);
    std::vector<unsigned char> source(32);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i + 1);
    unsigned char* dest = arena.data() + 16;
    // Source bytes run from 1 to 32 and these from 0x40 to 0x4F, so copied, zeroed and untouched
    // bytes can all be told apart.
    for (int i = 0; i < 16; ++i) dest[i] = static_cast<unsigned char>(0x40 + i);
    const std::vector<unsigned char> before = arena;

    const void* src = nullptr;
    if (c.srcOffset == 99)
        src = source.data();
    else if (c.srcOffset != -99)
        src = dest + c.srcOffset;

    const int code = memcpy_s(c.nullDest ? nullptr : dest, c.destMax, src, c.count);
    EXPECT_EQ(code, c.code);

    // Only rows whose capacity fits the 16 patterned bytes may change anything. For a huge
    // capacity this is 0, and the loop then demands that the whole arena equals the snapshot.
    const std::size_t touched = c.destMax <= 16 ? c.destMax : 0;
    for (std::size_t i = 0; i < arena.size(); ++i) {
        const bool inDest = i >= 16 && i < 16 + touched;
        unsigned char expected = before[i];
        if (inDest && c.after == Dest::Zeroed) expected = 0;
        // Bytes between count and capacity must keep their old value. The comparison is with the
        // separate buffer, so a Copied row needs srcOffset 99.
        if (inDest && c.after == Dest::Copied && i - 16 < c.count) expected = source[i - 16];
        EXPECT_EQ(arena[i], expected) << "byte " << i;
    }
}

// Offset -1 with count 4 reads arena bytes 15 to 18 while writing 16 to 19, and offset 2 reads 18
// to 21; both share bytes with the destination and give 182. The last row pins the order of
// checks: an excessive capacity is reported as 34 even when dest is null, not as 22.
INSTANTIATE_TEST_SUITE_P(
    Codes, MemcpyS,
    ::testing::Values(CopyCase{"Copies", 8, 8, 99, false, 0, Dest::Copied},
                      CopyCase{"CountZeroCopiesNothing", 8, 0, 99, false, 0, Dest::Untouched},
                      CopyCase{"CountAboveCapacityZeroes", 4, 5, 99, false, 162, Dest::Zeroed},
                      CopyCase{"NullDest", 8, 4, 99, true, 22, Dest::Untouched},
                      CopyCase{"NullDestNullSrc", 8, 4, -99, true, 22, Dest::Untouched},
                      CopyCase{"NullSrcZeroes", 8, 4, -99, false, 150, Dest::Zeroed},
                      CopyCase{"OverlapZeroes", 8, 4, -1, false, 182, Dest::Zeroed},
                      CopyCase{"OverlapAfterDestZeroes", 8, 4, 2, false, 182, Dest::Zeroed},
                      CopyCase{"SamePointer", 8, 4, 0, false, 0, Dest::Untouched},
                      CopyCase{"CapacityZero", 0, 4, 99, false, 34, Dest::Untouched},
                      CopyCase{"CapacityTooLarge", 2147483648u, 4, 99, false, 34, Dest::Untouched},
                      CopyCase{"CapacityTooLargeNullDest", SIZE_MAX, 4, 99, true, 34,
                               Dest::Untouched}),
    [](const auto& param) { return std::string(param.param.name); });

// Source bytes 0 to 3 and destination bytes 4 to 7 touch but share nothing, so this must not count
// as overlap.
TEST(MemcpySTest, AdjacentRangesCopy)
{
    std::array<unsigned char, 8> buf = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(memcpy_s(buf.data() + 4, 4, buf.data(), 4), 0);
    EXPECT_EQ(buf, (std::array<unsigned char, 8>{1, 2, 3, 4, 1, 2, 3, 4}));
}

struct FillCase {
    const char* name;
    std::size_t destMax;
    std::size_t count;
    bool nullDest;
    int code;
    std::size_t filled;  // bytes set to the fill value
};

class MemsetS : public ::testing::TestWithParam<FillCase> {};

TEST_P(MemsetS, ReturnsCodeAndFillsAsStated)
{
    const FillCase& c = GetParam();
    // Large enough for the 300-byte request at offset 8, so a fill that ignored the 256-byte
    // capacity would show up as changed guards instead of leaving the vector.
    std::vector<unsigned char> arena(400, kGuard);
    unsigned char* dest = arena.data() + 8;
    const int code = memset_s(c.nullDest ? nullptr : dest, c.destMax, 0x3C, c.count);
    EXPECT_EQ(code, c.code);
    for (std::size_t i = 0; i < arena.size(); ++i) {
        const bool filled = i >= 8 && i < 8 + c.filled;
        EXPECT_EQ(arena[i], filled ? 0x3C : kGuard) << "byte " << i;
    }
}

// Zero capacity with zero count succeeds for a valid pointer, yet gives 34 for a null one.
INSTANTIATE_TEST_SUITE_P(
    Codes, MemsetS,
    ::testing::Values(FillCase{"Fills", 16, 10, false, 0, 10},
                      FillCase{"CountAboveCapacityFillsCapacity", 256, 300, false, 162, 256},
                      FillCase{"CountZeroCapacityZero", 0, 0, false, 0, 0},
                      FillCase{"CountOneCapacityZero", 0, 1, false, 34, 0},
                      FillCase{"NullDest", 16, 4, true, 22, 0},
                      FillCase{"NullDestCapacityZero", 0, 0, true, 34, 0},
                      FillCase{"CapacityTooLarge", 2147483648u, 4, false, 34, 0}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
