// Heap allocations made by the process, counted by the replaced global
// allocation functions of AllocationCounter.cpp (linked into the benchmark).
#pragma once

#include <cstdint>

namespace veduz_bench {

uint64_t HeapAllocations();

}  // namespace veduz_bench
