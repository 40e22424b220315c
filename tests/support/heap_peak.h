// The heap a stretch of a test takes at its most, where the address
// sanitizer's allocator can tell each allocation and its size
// (TESTSUPPORT_COUNTS_HEAP is then defined; a test that bounds memory runs
// only there).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_COUNTS_HEAP 1

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace testsupport {

namespace heap_detail {

// The bytes allocated now and the most since the last HeapPeak was made.
inline std::atomic<std::int64_t> now{0};
inline std::atomic<std::int64_t> peak{0};

inline void OnMalloc(const volatile void*, std::size_t size)
{
    const std::int64_t held = now += static_cast<std::int64_t>(size);
    std::int64_t most = peak.load();
    while (held > most && !peak.compare_exchange_weak(most, held)) {
    }
}

inline void OnFree(const volatile void* p)
{
    now -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p));
}

}  // namespace heap_detail

// The peak above the bytes held when it is made.
struct HeapPeak {
    HeapPeak()
    {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(heap_detail::OnMalloc, heap_detail::OnFree) != 0;
        ok = installed;
        start = heap_detail::now.load();
        heap_detail::peak = start;
    }
    std::int64_t Rise() const { return heap_detail::peak.load() - start; }
    bool ok = false;
    std::int64_t start = 0;
};

}  // namespace testsupport

#endif
