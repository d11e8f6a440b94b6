// Lets an allocator tell the address sanitizer which of its bytes nobody may touch.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define K17_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K17_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef K17_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>

inline constexpr bool kPoisoning = true;
inline void poison_memory(const void* start, size_t size) {
    __asan_poison_memory_region(start, size);
}
inline void unpoison_memory(const void* start, size_t size) {
    __asan_unpoison_memory_region(start, size);
}
// The length of the run of bytes from `start`, at most `size`, that may be touched.
inline size_t unpoisoned_length(void* start, size_t size) {
    void* end = __asan_region_is_poisoned(start, size);
    return end ? static_cast<size_t>(static_cast<char*>(end) - static_cast<char*>(start)) : size;
}
// Reports the byte if it is poisoned, even when called from a function that is not checked.
[[gnu::noinline]] inline void touch_memory(const void* byte) {
    static_cast<void>(+*static_cast<const volatile char*>(byte));
}
// For the allocator's own functions, which read and write poisoned headers.
#define K17_TOUCHES_POISON __attribute__((no_sanitize("address")))
#else
inline constexpr bool kPoisoning = false;
inline void poison_memory(const void*, size_t) {}
inline void unpoison_memory(const void*, size_t) {}
inline size_t unpoisoned_length(void*, size_t size) { return size; }
inline void touch_memory(const void*) {}
#define K17_TOUCHES_POISON
#endif
