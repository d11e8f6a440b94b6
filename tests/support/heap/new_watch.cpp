// The operator new and delete that the whole process finds before the C++ library's own.
#include "new_watch.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace k17::test {
namespace {

thread_local NewWatch* current = nullptr;

bool refuses(void* caller) {
    if (!current || !current->exhausted) return false;
    Dl_info info;
    if (current->only_library &&
        !(dladdr(caller, &info) && std::strstr(info.dli_fname, current->only_library)))
        return false;
    ++current->refused;
    return true;
}

// Inlined into each operator new, so that the caller is the allocating code.
[[gnu::always_inline]] inline void* allocate(std::size_t size, std::size_t alignment,
                                             void* caller) {
    if (refuses(caller)) return nullptr;
    void* memory = nullptr;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size ? size : 1);
    return posix_memalign(&memory, alignment, size ? size : 1) == 0 ? memory : nullptr;
}

}  // namespace

NewWatch::NewWatch(const char* library) : only_library(library) { current = this; }

NewWatch::~NewWatch() { current = nullptr; }

}  // namespace k17::test

using k17::test::allocate;

void* operator new(std::size_t size) {
    if (void* memory = allocate(size, 0, __builtin_return_address(0))) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = allocate(size, 0, __builtin_return_address(0))) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory =
            allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0)))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    const auto bytes = static_cast<std::size_t>(alignment);
    if (void* memory = allocate(size, bytes, __builtin_return_address(0))) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
