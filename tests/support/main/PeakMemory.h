#pragma once

// Most memory the process held at once since PeakMemory was made, in KB.
// Under AddressSanitizer freed blocks stay resident in its quarantine, so the
// peak resident set tells nothing of what was held: the live heap is followed
// through the allocator's hooks instead.

#if defined(__SANITIZE_ADDRESS__)
#define QUIO_PEAK_MEMORY_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIO_PEAK_MEMORY_HEAP 1
#endif
#endif

#ifdef QUIO_PEAK_MEMORY_HEAP
#include <atomic>
#include <cstddef>

// The sanitizer runtime's own entry points (GCC ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, std::size_t),
                                              void (*free_hook)(const volatile void *));
int __sanitizer_get_ownership(const volatile void *p);
std::size_t __sanitizer_get_allocated_size(const volatile void *p);
}
#else
#include <sys/resource.h>
#endif

class PeakMemory
{
public:
    PeakMemory()
    {
        Reset();
        m_start = Now();
    }
    long GrowthKb() const { return Peak() - m_start; }

private:
#ifdef QUIO_PEAK_MEMORY_HEAP
    static std::atomic<long long> &Live()
    {
        static std::atomic<long long> bytes{0};
        return bytes;
    }
    static std::atomic<long long> &Top()
    {
        static std::atomic<long long> bytes{0};
        return bytes;
    }
    static void OnMalloc(const volatile void *, std::size_t size)
    {
        const long long now = Live() += static_cast<long long>(size);
        long long top = Top().load();
        while (now > top && !Top().compare_exchange_weak(top, now)) {
        }
    }
    static void OnFree(const volatile void *ptr)
    {
        // Blocks from before the hooks were set count too: the sum may go
        // below zero, only differences are read.
        if (__sanitizer_get_ownership(ptr))
            Live() -= static_cast<long long>(__sanitizer_get_allocated_size(ptr));
    }
    static void Reset()
    {
        static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        (void)hooked;
        Top() = Live().load();
    }
    static long Now() { return static_cast<long>(Live().load() / 1024); }
    static long Peak() { return static_cast<long>(Top().load() / 1024); }
#else
    static void Reset() {}
    static long Now() { return Peak(); }
    static long Peak()
    {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return u.ru_maxrss;
    }
#endif
    long m_start = 0;
};
