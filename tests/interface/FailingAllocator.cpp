#include "FailingAllocator.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

// Exported from the executable whatever the visibility preset, so that
// libVeDuz.so and the C++ runtime bind to them.
#define REPLACES_LIBRARY_FUNCTION __attribute__((visibility("default")))

namespace {

long gCount = 0;
long gFailAt = 0;
bool gArmed = false;
bool gInjected = false;

// The blocks allocated while armed: an open-addressing set of addresses
// (linear probing, deletion by backward shift) that allocates nothing.
constexpr std::size_t kSlotBits = 18;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
uintptr_t gSlots[kSlots];
std::size_t gLive = 0;
bool gOverflow = false;

std::size_t Home(uintptr_t p)
{
    return static_cast<std::size_t>((p >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits));
}

void Remember(void* block)
{
    if (block == nullptr || !gArmed) return;
    if (gLive >= kSlots / 2) {
        gOverflow = true;
        return;
    }
    std::size_t i = Home(reinterpret_cast<uintptr_t>(block));
    while (gSlots[i] != 0) i = (i + 1) % kSlots;
    gSlots[i] = reinterpret_cast<uintptr_t>(block);
    ++gLive;
}

// Whether slot k's entry, at home h, may stay when slot hole is emptied.
bool StaysBehind(std::size_t hole, std::size_t k, std::size_t h)
{
    return hole < k ? (h > hole && h <= k) : (h > hole || h <= k);
}

void Forget(void* block)
{
    if (block == nullptr || gLive == 0) return;
    const uintptr_t p = reinterpret_cast<uintptr_t>(block);
    std::size_t i = Home(p);
    while (gSlots[i] != 0 && gSlots[i] != p) i = (i + 1) % kSlots;
    if (gSlots[i] == 0) return;
    for (std::size_t k = (i + 1) % kSlots; gSlots[k] != 0; k = (k + 1) % kSlots) {
        if (StaysBehind(i, k, Home(gSlots[k]))) continue;
        gSlots[i] = gSlots[k];
        i = k;
    }
    gSlots[i] = 0;
    --gLive;
}

// Counts one allocation; true when it is the one to fail.
bool FailThis()
{
    if (!gArmed) return false;
    ++gCount;
    if (gCount != gFailAt) return false;
    gInjected = true;
    return true;
}

}  // namespace

namespace veduz_test {

void ArmAllocationFailure(long failAt)
{
    gCount = 0;
    gFailAt = failAt;
    gInjected = false;
    gArmed = true;
}

long DisarmAllocationFailure()
{
    gArmed = false;
    return gCount;
}

bool AllocationFailureInjected()
{
    return gInjected;
}

std::size_t BlocksLeftAllocated()
{
    // More blocks than the set holds count as left over.
    return gOverflow ? kSlots : gLive;
}

const char* FailedAllocations()
{
#if !defined(VEDUZ_TEST_SANITIZED)
    return "malloc, calloc, realloc, aligned allocations and operator new";
#else
    return "operator new only (the sanitizer keeps its own malloc)";
#endif
}

}  // namespace veduz_test

#if !defined(VEDUZ_TEST_SANITIZED)

// glibc's own allocator, under the names it exports for replacements.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

// operator new, std::string and std::vector come here through libstdc++.
REPLACES_LIBRARY_FUNCTION void* malloc(std::size_t size) noexcept
{
    if (FailThis()) return nullptr;
    void* p = __libc_malloc(size);
    Remember(p);
    return p;
}

REPLACES_LIBRARY_FUNCTION void* calloc(std::size_t n, std::size_t size) noexcept
{
    if (FailThis()) return nullptr;
    void* p = __libc_calloc(n, size);
    Remember(p);
    return p;
}

// A block allocated before the test armed stays untracked when it moves.
REPLACES_LIBRARY_FUNCTION void* realloc(void* old, std::size_t size) noexcept
{
    if (FailThis()) return nullptr;
    const std::size_t before = gLive;
    Forget(old);
    const bool tracked = old == nullptr || gLive != before;
    void* p = __libc_realloc(old, size);
    if (p == nullptr && tracked && old != nullptr) Remember(old);
    if (p != nullptr && tracked) Remember(p);
    return p;
}

REPLACES_LIBRARY_FUNCTION void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    if (FailThis()) return nullptr;
    void* p = __libc_memalign(alignment, size);
    Remember(p);
    return p;
}

REPLACES_LIBRARY_FUNCTION void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    return aligned_alloc(alignment, size);
}

REPLACES_LIBRARY_FUNCTION int posix_memalign(void** out, std::size_t alignment,
                                             std::size_t size) noexcept
{
    void* p = aligned_alloc(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

REPLACES_LIBRARY_FUNCTION void free(void* p) noexcept
{
    Forget(p);
    __libc_free(p);
}
}

#else

namespace {

void* NewBlock(std::size_t size)
{
    if (FailThis()) throw std::bad_alloc();
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    Remember(p);
    return p;
}

void DeleteBlock(void* p) noexcept
{
    Forget(p);
    std::free(p);
}

}  // namespace

REPLACES_LIBRARY_FUNCTION void* operator new(std::size_t size)
{
    return NewBlock(size);
}

REPLACES_LIBRARY_FUNCTION void* operator new[](std::size_t size)
{
    return NewBlock(size);
}

REPLACES_LIBRARY_FUNCTION void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return NewBlock(size);
    } catch (...) {
        return nullptr;
    }
}

REPLACES_LIBRARY_FUNCTION void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}

REPLACES_LIBRARY_FUNCTION void operator delete(void* p) noexcept
{
    DeleteBlock(p);
}

REPLACES_LIBRARY_FUNCTION void operator delete[](void* p) noexcept
{
    DeleteBlock(p);
}

REPLACES_LIBRARY_FUNCTION void operator delete(void* p, std::size_t) noexcept
{
    DeleteBlock(p);
}

REPLACES_LIBRARY_FUNCTION void operator delete[](void* p, std::size_t) noexcept
{
    DeleteBlock(p);
}

#endif
