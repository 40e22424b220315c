// A refused allocation on demand: the test executables that link
// refused_allocation.cpp replace the global operator new and new[] with
// ones that count the allocations of the calling thread after RefuseAt is
// called and throw std::bad_alloc at the chosen one, as the system does
// when the memory left cannot hold it; once, then they succeed again.
// Disarmed (the start), they only allocate.  The deletes go with them, so
// that the address sanitizer sees a malloc freed by free.
#pragma once

#include <cstdint>

namespace testsupport {

// The allocation to refuse: the nth (1-based) of this thread from now on;
// 0 counts without refusing any.
void RefuseAllocationAt(std::int64_t nth);
// Disarms the seam; the allocations counted since it was armed.
std::int64_t StopRefusingAllocations();
// Whether the armed allocation was refused.
bool AllocationWasRefused();

}  // namespace testsupport
