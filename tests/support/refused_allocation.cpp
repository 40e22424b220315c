// The replacement of the global allocation functions behind
// refused_allocation.h.  The counting is per thread: a worker's allocations
// neither move the count of the thread under test nor get refused.
#include "support/refused_allocation.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <new>

namespace {

struct Seam {
    bool armed = false;
    bool refused = false;
    bool toolkitToo = false;
    std::int64_t count = 0;
    std::int64_t nth = 0;
    testsupport::ToolkitAllocations unwindless;
};
thread_local Seam seam;

std::atomic<bool> spareToolkit{false};

enum class Caller { Program, ToolkitCore, ToolkitUnwindless };

// Whose code made the call: the program's (and the other libraries'), the
// toolkit's core (built to unwind), or another of the toolkit's libraries
// or plugins, which are not.
Caller CallerOf(void* caller)
{
    Dl_info info;
    if (::dladdr(caller, &info) == 0 || info.dli_fname == nullptr)
        return Caller::Program;
    if (std::strstr(info.dli_fname, "libQt6Core") != nullptr)
        return Caller::ToolkitCore;
    if (std::strstr(info.dli_fname, "libQt") != nullptr || std::strstr(info.dli_fname, "/qt6/plugins/") != nullptr)
        return Caller::ToolkitUnwindless;
    return Caller::Program;
}

// Throws at the armed allocation.  The nothrow forms are neither counted
// nor refused: their callers (the library's temporary buffers of a stable
// sort) take a null as "no room" and go on without, so a refusal there
// needs no box.
void Refuse(void* caller)
{
    if (!seam.armed) return;
    // Whose call it is matters only to a test that looks at the toolkit's.
    const bool spared = !seam.toolkitToo && spareToolkit.load(std::memory_order_relaxed);
    const Caller who = spared || seam.toolkitToo ? CallerOf(caller) : Caller::Program;
    if (who != Caller::Program && spared) {
        if (who == Caller::ToolkitUnwindless) ++seam.unwindless.count;
        return;
    }
    ++seam.count;
    if (who == Caller::ToolkitUnwindless) {
        if (seam.unwindless.count < static_cast<std::int64_t>(seam.unwindless.first.size()))
            seam.unwindless.first[static_cast<std::size_t>(seam.unwindless.count)] = seam.count;
        ++seam.unwindless.count;
    }
    if (seam.count != seam.nth) return;
    seam.refused = true;
    throw std::bad_alloc();
}

void* Allocate(std::size_t size, bool quietly, void* caller)
{
    if (!quietly) Refuse(caller);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr && !quietly) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align, bool quietly, void* caller)
{
    if (!quietly) Refuse(caller);
    const auto alignment = static_cast<std::size_t>(align);
    const std::size_t rounded = ((size == 0 ? 1 : size) + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (p == nullptr && !quietly) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace testsupport {

void RefuseAllocationAt(std::int64_t nth, bool toolkitToo)
{
    seam = Seam{};
    seam.nth = nth;
    seam.toolkitToo = toolkitToo;
    seam.armed = true;
}

std::int64_t StopRefusingAllocations()
{
    seam.armed = false;
    return seam.count;
}

bool AllocationWasRefused()
{
    return seam.refused;
}

void SpareToolkitAllocations(bool spare)
{
    spareToolkit = spare;
}

ToolkitAllocations UnwindlessToolkitAllocations()
{
    return seam.unwindless;
}

}  // namespace testsupport

void* operator new(std::size_t size)
{
    return Allocate(size, false, __builtin_return_address(0));
}
void* operator new[](std::size_t size)
{
    return Allocate(size, false, __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, true, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, true, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return AllocateAligned(size, align, false, __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return AllocateAligned(size, align, false, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, align, true, __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, align, true, __builtin_return_address(0));
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
