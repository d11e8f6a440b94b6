// The allocation entries that the libraries find before sysport's own.
#include "heap_watch.h"

#include <cstring>

#include "k17/sysport.h"
#include "substitute_library.h"

namespace k17::test {
namespace {

thread_local HeapWatch* current = nullptr;

bool is_watched(void* caller) {
    if (!current) return false;
    if (!current->only_library) return true;
    Dl_info info;
    return dladdr(caller, &info) && std::strstr(info.dli_fname, current->only_library);
}

void forget(void* block) {
    if (current) current->live.erase(block);
}

template <class Allocate>
void* watched(void* caller, Allocate allocate) {
    if (!is_watched(caller)) return allocate();
    if (++current->requests == current->failing_request || current->exhausted ||
        current->live.size() >= current->most_live) {
        return nullptr;
    }
    void* block = allocate();
    if (block) current->live.insert(block);
    return block;
}

}  // namespace

HeapWatch::HeapWatch(const char* library) : only_library(library) { current = this; }

HeapWatch::~HeapWatch() { current = nullptr; }

}  // namespace k17::test

using namespace k17::test;

void* os_malloc(size_t size) {
    static const auto real = K17_REAL(os_malloc);
    return watched(__builtin_return_address(0), [&] { return real(size); });
}

void* os_calloc(size_t count, size_t size) {
    static const auto real = K17_REAL(os_calloc);
    return watched(__builtin_return_address(0), [&] { return real(count, size); });
}

void* os_realloc(void* block, size_t size) {
    static const auto real = K17_REAL(os_realloc);
    return watched(__builtin_return_address(0), [&] {
        void* resized = real(block, size);
        if (resized || size == 0) forget(block);
        return resized;
    });
}

void os_free(void* block) {
    static const auto real = K17_REAL(os_free);
    forget(block);
    real(block);
}
