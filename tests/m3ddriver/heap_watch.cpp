#include "heap_watch.h"

#include <dlfcn.h>

#include "k17/sysport.h"

namespace k17::test {

HeapWatch heap;

template <class Function, class... Arguments>
static void* allocate(const char* name, Arguments... arguments) {
    static const auto real = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    void* block = heap.allocations++ == heap.failing ? nullptr : real(arguments...);
    heap.live_blocks += block != nullptr;
    return block;
}

}  // namespace k17::test

void* os_malloc(size_t size) { return k17::test::allocate<decltype(os_malloc)>("os_malloc", size); }

void* os_calloc(size_t count, size_t size) {
    return k17::test::allocate<decltype(os_calloc)>("os_calloc", count, size);
}

void os_free(void* block) {
    static const auto real = reinterpret_cast<decltype(&os_free)>(dlsym(RTLD_NEXT, "os_free"));
    k17::test::heap.live_blocks -= block != nullptr;
    real(block);
}
