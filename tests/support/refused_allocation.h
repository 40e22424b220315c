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

#include <array>
#include <cstdint>

namespace testsupport {

// The allocation to refuse: the nth (1-based) of this thread from now on;
// 0 counts without refusing any.  With `toolkitToo` the toolkit's own
// allocations on this thread are counted and refused even while they are
// spared (SpareToolkitAllocations) on every other thread.
void RefuseAllocationAt(std::int64_t nth, bool toolkitToo = false);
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

// The allocations of this thread, since RefuseAllocationAt, that code of
// the toolkit's libraries built without unwinding made (all of them but its
// core: drawing, fonts, widgets and the platform plugins), whose refusal
// leaves the toolkit's own state and locks as the refusal found them:
// their number, and the places in this thread's count of the first few.
// Told only while the toolkit's allocations are spared or the seam was
// armed with `toolkitToo`; the places only in the latter case.
struct ToolkitAllocations {
    std::int64_t count = 0;
    std::array<std::int64_t, 8> first{};
};
ToolkitAllocations UnwindlessToolkitAllocations();

}  // namespace testsupport
