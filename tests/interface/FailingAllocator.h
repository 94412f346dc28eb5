// Allocation failures injected into the calls a test makes: while armed,
// every allocation of the process is counted, and the one numbered failAt
// (from 1) fails (a null pointer from malloc and its family, std::bad_alloc or
// a null pointer from operator new). Blocks allocated while armed are kept
// track of until freed, so that a test can tell what a call left allocated.
// libVeDuz.so binds these functions to the test executable's definitions.
//
// Sanitizer builds keep the sanitizer's malloc: only operator new is
// replaced there, so the library's C allocations are neither counted nor
// failed. Single-threaded use only.
#pragma once

#include <cstddef>

namespace veduz_test {

// Starts counting; failAt 0 fails nothing.
void ArmAllocationFailure(long failAt);
// Stops counting; returns the number of allocations counted.
long DisarmAllocationFailure();
// Whether the armed allocation was reached and failed.
bool AllocationFailureInjected();
// Blocks allocated while armed and not freed since.
std::size_t BlocksLeftAllocated();
// Which allocations are failed in this build.
const char* FailedAllocations();

}  // namespace veduz_test
