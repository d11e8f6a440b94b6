// The process's heap: first fit over a free list, with boundary tags, growing by chunks. It takes
// no lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// Its alignment is that of the payload behind it, and the unit of all block sizes.
struct alignas(std::max_align_t) os_heap_header {
    int32_t previous_size;  // of the block below while that one is free, else 0
    int32_t size;           // header included; negated while the block is in use
};

// The links lie where the payload of a used block does.
struct os_heap_block : os_heap_header {
    os_heap_block* next;
    os_heap_block* prev;
};

using os_heap_grow_function = void* (*)(uintptr_t user, size_t size);
using os_heap_release_function = void (*)(uintptr_t user, void* chunk);

struct os_heap {
    static constexpr int kMaxChunks = 256;
    // The chunk table takes half of it.
    static constexpr size_t kSmallestArena = 2 * kMaxChunks * sizeof(void*);

    os_heap_block free_list;    // the sentinel of the circular list; its size 0 fits no request
    int32_t minimum_extension;  // 0 disables growth
    uintptr_t user;
    os_heap_grow_function grow;
    os_heap_release_function release;
    int32_t chunk_count;
    void* chunks[kMaxChunks];
};

// The arena, and the chunks of the grow callback, must be aligned for any type.
os_heap* os_heap_init(void* arena, size_t size);
os_heap* os_heap_set_grow(os_heap* heap, uintptr_t user, int32_t minimum_extension,
                          os_heap_grow_function grow, os_heap_release_function release);
// Hands every chunk back; the arena stays its supplier's.
void os_heap_destroy(os_heap* heap);

void* os_heap_alloc(os_heap* heap, int32_t size);
void* os_heap_calloc(os_heap* heap, int32_t size);
void* os_heap_realloc(os_heap* heap, void* payload, int32_t size);
void os_heap_release_one(os_heap* heap, void* payload);
// The bytes of a block that its owner may have written.
size_t os_heap_usable_size(void* payload);

// Callbacks over the C run-time heap.
void* os_heap_grow_cb(uintptr_t user, size_t size);
void os_heap_release_cb(uintptr_t user, void* chunk);
