// Bounds-checked copy and fill. Both take the destination's capacity beside
// the count and return a code instead of overrunning; 128 is added to the
// code when the destination was overwritten to leave it in a defined state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VRL {

// Largest capacity either routine accepts (2^31 - 1 bytes).
constexpr std::size_t kSecureMemoryMaxSize = 0x7FFFFFFF;

enum SecureMemoryCode : int {
    kMemOk = 0,
    kMemNullDest = 22,           // destination pointer null
    kMemBadSize = 34,            // capacity 0 or above kSecureMemoryMaxSize
    kMemNullSrcReset = 150,      // memcpy_s: source null, destination zeroed
    kMemCountTooBigReset = 162,  // count above capacity, destination zeroed or filled
    kMemOverlapReset = 182,      // memcpy_s: ranges overlap, destination zeroed
};

}  // namespace VRL

namespace VRL {

// memcpy_s for the calls its inline part does not settle.
int SecureCopyChecked(void* dest, std::size_t destMax, const void* src, std::size_t count);

}  // namespace VRL

// Copies count bytes from src to dest (capacity destMax). Returns a code of
// SecureMemoryCode. Inline for the usual call (valid, disjoint ranges that
// fit), which every frame makes for each record it copies.
inline int memcpy_s(void* dest, std::size_t destMax, const void* src, std::size_t count)
{
    // Addresses compared as integers: relational operators on unrelated
    // pointers are unspecified.
    const auto d = reinterpret_cast<std::uintptr_t>(dest);
    const auto s = reinterpret_cast<std::uintptr_t>(src);
    const bool disjoint = s < d ? count <= d - s : (d < s && count <= s - d);
    if (count >= 1 && destMax <= VRL::kSecureMemoryMaxSize && src != nullptr && dest != nullptr &&
        count <= destMax && disjoint) {
        std::memcpy(dest, src, count);
        return VRL::kMemOk;
    }
    return VRL::SecureCopyChecked(dest, destMax, src, count);
}

// Fills count bytes of dest (capacity destMax) with the byte c. Returns a code
// of SecureMemoryCode; count 0 succeeds even with capacity 0.
int memset_s(void* dest, std::size_t destMax, int c, std::size_t count);
