/*
 * Settles the copies that the inline memcpy_s hands on, and does every checked fill. A request
 * that fits is carried out; the rest are sorted by cause, capacity first, then pointers, then
 * count, so a buffer is overwritten only once its capacity and address have passed.
 */
#include "diag/SecureMemory.h"

#include <cstdint>
#include <cstring>

namespace {

// Compares addresses as integers: relational operators on unrelated pointers
// are unspecified.
bool RangesDisjoint(std::uintptr_t a, std::uintptr_t b, std::size_t count)
{
    // Ranges may touch: starts 100 and 108 are disjoint for count 8 (8 <= 8) but overlap for count
    // 9.
    if (a < b) return count <= b - a;
    if (b < a) return count <= a - b;
    return false;
}

}  // namespace

int VRL::SecureCopyChecked(void* dest, std::size_t destMax, const void* src, std::size_t count)
{
    const auto d = reinterpret_cast<std::uintptr_t>(dest);
    const auto s = reinterpret_cast<std::uintptr_t>(src);
    if (count >= 1 && destMax <= VRL::kSecureMemoryMaxSize && src != nullptr && dest != nullptr &&
        count <= destMax && RangesDisjoint(s, d, count)) {
        std::memcpy(dest, src, count);
        return VRL::kMemOk;
    }
    if (destMax == 0 || destMax > VRL::kSecureMemoryMaxSize) return VRL::kMemBadSize;
    if (dest == nullptr) return VRL::kMemNullDest;
    if (src == nullptr) {
        std::memset(dest, 0, destMax);
        return VRL::kMemNullSrcReset;
    }
    if (count > destMax) {
        std::memset(dest, 0, destMax);
        return VRL::kMemCountTooBigReset;
    }
    // Must precede the overlap test, which counts equal addresses as overlapping and would zero
    // the data.
    if (src == dest) return VRL::kMemOk;
    if (count > 0 && !RangesDisjoint(s, d, count)) {
        std::memset(dest, 0, destMax);
        return VRL::kMemOverlapReset;
    }
    return VRL::kMemOk;  // count 0
}

int memset_s(void* dest, std::size_t destMax, int c, std::size_t count)
{
    if (destMax <= VRL::kSecureMemoryMaxSize && dest != nullptr && count <= destMax) {
        if (count > 0) std::memset(dest, c, count);
        return VRL::kMemOk;
    }
    if (destMax == 0 || destMax > VRL::kSecureMemoryMaxSize) return VRL::kMemBadSize;
    if (dest == nullptr) return VRL::kMemNullDest;
    // The whole capacity takes the byte c here, not zero.
    std::memset(dest, c, destMax);
    return VRL::kMemCountTooBigReset;
}
