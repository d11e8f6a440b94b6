// The private heap. No two free blocks are ever adjacent, and each region (the arena or a chunk)
// closes with an end tag that looks like a used block, so merging never leaves a region.
#include "private_heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/poison.h"

namespace {

using Block = os_heap_block;

constexpr int32_t kGranule = alignof(os_heap_header);
constexpr int32_t kHeaderSize = sizeof(os_heap_header);
constexpr int32_t kSmallestBlock = sizeof(Block);
constexpr int32_t kEndTag = INT32_MIN;
// What a chunk needs beyond its block: the end tag and a spare word.
constexpr int32_t kChunkOverhead = kHeaderSize + 4;
constexpr int32_t kLargestRequest = INT32_MAX - kChunkOverhead - kHeaderSize - kGranule;

int32_t block_size_for(int32_t request) {
    return std::max(kSmallestBlock, (request + kGranule - 1) / kGranule * kGranule + kHeaderSize);
}

template <class T = Block>
T* at(void* base, ptrdiff_t offset) {
    return reinterpret_cast<T*>(static_cast<std::byte*>(base) + offset);
}

Block* block_of(void* payload) { return at(payload, -kHeaderSize); }

// The header behind a block of that size; it may be an end tag, which has no links.
os_heap_header* above(Block* block, int32_t size) { return at<os_heap_header>(block, size); }

K17_TOUCHES_POISON void append(os_heap* heap, Block* block) {
    block->next = &heap->free_list;
    block->prev = heap->free_list.prev;
    block->prev->next = block;
    heap->free_list.prev = block;
}

K17_TOUCHES_POISON void unlink(Block* block) {
    block->prev->next = block->next;
    block->next->prev = block->prev;
}

K17_TOUCHES_POISON Block* add_region(os_heap* heap, void* start, int32_t length) {
    Block* block = at(start, 0);
    block->previous_size = 0;
    block->size = length / kGranule * kGranule - kHeaderSize;
    append(heap, block);
    os_heap_header* end = above(block, block->size);
    end->previous_size = block->size;
    end->size = kEndTag;
    poison_memory(start, length);
    return block;
}

K17_TOUCHES_POISON Block* first_fit(os_heap* heap, int32_t need) {
    for (Block* block = heap->free_list.next; block != &heap->free_list; block = block->next) {
        if (block->size >= need) return block;
    }
    return nullptr;
}

Block* extend(os_heap* heap, int32_t need) {
    if (!heap->grow || heap->minimum_extension == 0 || heap->chunk_count == os_heap::kMaxChunks) {
        return nullptr;
    }
    const int32_t size = std::max(need + kChunkOverhead, heap->minimum_extension);
    void* chunk = heap->grow(heap->user, size);
    if (!chunk) return nullptr;
    heap->chunks[heap->chunk_count++] = chunk;
    return add_region(heap, chunk, size);
}

// Takes at least `amount` bytes from the high end of a free block, so that the rest keeps its place
// in the list. They become a used block, together with the `joined` bytes above them.
K17_TOUCHES_POISON Block* carve(Block* free, int32_t amount, int32_t joined = 0) {
    const int32_t rest = free->size - amount;
    if (rest <= kSmallestBlock) {
        unlink(free);
        free->size = -(free->size + joined);
        return free;
    }
    free->size = rest;
    Block* block = at(free, rest);
    block->previous_size = rest;
    block->size = -(amount + joined);
    return block;
}

// Leaves exactly the requested bytes of a used block accessible.
K17_TOUCHES_POISON void* hand_out(Block* block, int32_t request) {
    void* payload = at<void>(block, kHeaderSize);
    poison_memory(block, -block->size);
    unpoison_memory(payload, request);
    return payload;
}

// A large free block at the start of a chunk is not enough: the chunk may be larger still.
K17_TOUCHES_POISON void release_if_whole_chunk(os_heap* heap, Block* block) {
    if (!heap->release || above(block, block->size)->size != kEndTag) return;
    void** const end = heap->chunks + heap->chunk_count;
    void** const entry = std::find(heap->chunks, end, block);
    if (entry == end) return;
    unlink(block);
    *entry = heap->chunks[--heap->chunk_count];
    unpoison_memory(block, block->size + kHeaderSize);
    heap->release(heap->user, block);
}

}  // namespace

os_heap* os_heap_init(void* arena, size_t size) {
    if (!arena || size < os_heap::kSmallestArena || size > INT32_MAX) return nullptr;
    auto* heap = new (arena) os_heap{};
    heap->free_list.next = heap->free_list.prev = &heap->free_list;
    add_region(heap, heap + 1, static_cast<int32_t>(size - sizeof(os_heap)));
    return heap;
}

os_heap* os_heap_set_grow(os_heap* heap, uintptr_t user, int32_t minimum_extension,
                          os_heap_grow_function grow, os_heap_release_function release) {
    heap->user = user;
    heap->minimum_extension = minimum_extension;
    heap->grow = grow;
    heap->release = release;
    return heap;
}

void os_heap_destroy(os_heap* heap) {
    if (!heap->release) return;
    for (int i = 0; i < heap->chunk_count; ++i) heap->release(heap->user, heap->chunks[i]);
}

K17_TOUCHES_POISON void* os_heap_alloc(os_heap* heap, int32_t size) {
    if (size <= 0 || size > kLargestRequest) return nullptr;
    const int32_t need = block_size_for(size);
    Block* free = first_fit(heap, need);
    if (!free) free = extend(heap, need);
    if (!free) return nullptr;
    above(free, free->size)->previous_size = 0;
    return hand_out(carve(free, need), size);
}

void* os_heap_calloc(os_heap* heap, int32_t size) {
    void* payload = os_heap_alloc(heap, size);
    return payload ? std::memset(payload, 0, size) : nullptr;
}

K17_TOUCHES_POISON void os_heap_release_one(os_heap* heap, void* payload) {
    if (!payload) return;
    // Makes the sanitizer report a second release, whose payload is poisoned.
    touch_memory(payload);
    Block* block = block_of(payload);
    int32_t size = -block->size;
    poison_memory(block, size);

    if (block->previous_size != 0) {
        size += block->previous_size;
        block = at(block, -block->previous_size);
    } else {
        append(heap, block);
    }
    if (os_heap_header* neighbour = above(block, size); neighbour->size > 0) {
        unlink(static_cast<Block*>(neighbour));
        size += neighbour->size;
    }
    block->size = size;
    above(block, size)->previous_size = size;
    if (size >= heap->minimum_extension - kHeaderSize) release_if_whole_chunk(heap, block);
}

K17_TOUCHES_POISON size_t os_heap_usable_size(void* payload) {
    return unpoisoned_length(payload, -block_of(payload)->size - kHeaderSize);
}

K17_TOUCHES_POISON void* os_heap_realloc(os_heap* heap, void* payload, int32_t size) {
    if (size == 0) {
        os_heap_release_one(heap, payload);
        return nullptr;
    }
    if (!payload) return os_heap_alloc(heap, size);
    if (size < 0 || size > kLargestRequest) return nullptr;

    Block* block = block_of(payload);
    const int32_t extra = block_size_for(size) + block->size;
    if (extra <= 0 && -extra <= kSmallestBlock) return hand_out(block, size);

    const size_t kept = std::min<size_t>(size, os_heap_usable_size(payload));
    if (extra > 0 && block->previous_size >= extra + kHeaderSize) {
        Block* grown = carve(at(block, -block->previous_size), extra, -block->size);
        unpoison_memory(grown, -grown->size);
        std::memmove(at<void>(grown, kHeaderSize), payload, kept);
        return hand_out(grown, size);
    }
    void* moved = os_heap_alloc(heap, size);
    if (!moved) return nullptr;
    std::memcpy(moved, payload, kept);
    os_heap_release_one(heap, payload);
    return moved;
}

void* os_heap_grow_cb(uintptr_t, size_t size) { return std::malloc(size); }

void os_heap_release_cb(uintptr_t, void* chunk) { std::free(chunk); }
