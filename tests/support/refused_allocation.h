// A refused allocation on demand: the test executables that link
// refused_allocation.cpp (tests/CMakeLists.txt names them) replace the
// global operator new and new[] with ones that count the allocations of the
// calling thread after RefuseAllocationAt and throw std::bad_alloc at the
// chosen one, as when the memory left cannot hold it; once, then they
// succeed again.  Disarmed (the start), they only allocate.  They take
// their memory from malloc, which the address sanitizer still watches, and
// the deletes that go with them give it back with free; the sanitizer's own
// operator new, in its shared library, gives way to the executable's.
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
// From now on (true) the allocations that the toolkit's libraries make
// themselves, on any thread, are neither counted nor refused: the toolkit
// is not built to unwind, and a refusal inside it leaves its own locks held
// (its font cache's, which a worker drawing text takes and then never gives
// back), whatever the program does about it.
void SpareToolkitAllocations(bool spare);

}  // namespace testsupport
