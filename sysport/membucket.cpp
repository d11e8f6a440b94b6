// The shared heap. A process may die at any point in here, so each change of the list is one store,
// made after the header that it links has been written.
#include "membucket.h"

#include <algorithm>
#include <atomic>

#include "os/memory.h"
#include "os/poison.h"
#include "os/thread.h"

namespace {

constexpr uint32_t kMagic = 0x13131313;
// One call cannot commit or release pages on both sides of a boundary between 32 MB slots.
constexpr uintptr_t kSlotSize = 0x2000000;

// The bytes of a range that lie below its last slot; 0 when it lies in one slot.
size_t below_last_slot(const std::byte* start, size_t size) {
    const auto first = reinterpret_cast<uintptr_t>(start);
    return std::max((first + size - 1) & ~(kSlotSize - 1), first) - first;
}

void* membucket_commit(const membucket_descriptor* bucket, const membucket_block& header) {
    std::byte* start = bucket->base + header.offset;
    const size_t lower = below_last_slot(start, header.size);
    if (!VirtualAlloc(start + lower, header.size - lower, MEM_COMMIT, PAGE_READWRITE))
        return nullptr;
    return lower == 0 ? start : VirtualAlloc(start, lower, MEM_COMMIT, PAGE_READWRITE);
}

K17_TOUCHES_POISON void membucket_decommit(const membucket_descriptor* bucket,
                                           const membucket_block& header) {
    std::byte* start = bucket->base + header.offset;
    const size_t size = header.size;
    const size_t lower = below_last_slot(start, size);
    if (lower != 0) VirtualFree(start, lower, MEM_DECOMMIT);
    VirtualFree(start + lower, size - lower, MEM_DECOMMIT);
    poison_memory(start, size);
}

K17_TOUCHES_POISON bool is_intact(const membucket_block* block, const wchar_t* complaint) {
    if (block->magic != kMagic) OutputDebugStringW(complaint);
    return block->magic == kMagic;
}

// Sets the header's offset and successor, and answers the link that is to point at it. A new block
// goes only behind another one, and only where the gap is larger than it.
K17_TOUCHES_POISON membucket_block** find_place(membucket_descriptor* bucket,
                                                membucket_block& header) {
    if (!bucket->first) return &bucket->first;
    for (membucket_block* block = bucket->first; block; block = block->next) {
        if (!is_intact(block, L"\t\t\t<MemBucket::Alloc - ERR_FATAL **HeapCorruption**>")) break;
        header.next = block->next;
        if (header.next &&
            !is_intact(header.next,
                       L"\t\t\t<MemBucket::Alloc - ERR_FATAL **HeapCorruption ->Next**>")) {
            break;
        }
        header.offset = block->offset + block->size;
        const uint32_t gap_end = header.next ? header.next->offset : bucket->size;
        if (gap_end - header.offset > header.size) return &block->next;
    }
    return nullptr;
}

}  // namespace

bool membucket_reserve(membucket_descriptor* bucket, int32_t size) {
    void* base = size > 0
                     ? VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_SHARED_AREA, PAGE_NOACCESS)
                     : nullptr;
    *bucket = {nullptr, size, static_cast<std::byte*>(base)};
    return true;
}

K17_TOUCHES_POISON void* membucket_alloc(membucket_descriptor* bucket, int32_t size) {
    const int64_t pages =
        (int64_t{size} + int64_t{sizeof(membucket_block)} + kPageSize - 1) / kPageSize;
    if (!bucket->base || size < 0 || pages * kPageSize > bucket->size) return nullptr;
    membucket_block header = {nullptr, kMagic, GetCurrentProcessId(), 0,
                              static_cast<uint32_t>(pages * kPageSize)};
    membucket_block** link = find_place(bucket, header);
    auto* block = static_cast<membucket_block*>(link ? membucket_commit(bucket, header) : nullptr);
    if (!block) return nullptr;

    unpoison_memory(block, sizeof header);
    *block = header;
    std::atomic_signal_fence(std::memory_order_release);
    *link = block;
    poison_memory(block, header.size);
    unpoison_memory(block + 1, size);
    return block + 1;
}

K17_TOUCHES_POISON void membucket_free(membucket_descriptor* bucket, void* payload) {
    for (membucket_block** link = &bucket->first; *link; link = &(*link)->next) {
        membucket_block* block = *link;
        if (!is_intact(block, L"\t\t\t<MemBucket::Free - ERR_FATAL **HeapCorruption**>")) return;
        if (block + 1 != payload) continue;
        *link = block->next;
        membucket_decommit(bucket, *block);
        return;
    }
}

K17_TOUCHES_POISON size_t membucket_usable_size(void* payload) {
    const auto* block = static_cast<membucket_block*>(payload) - 1;
    return unpoisoned_length(payload, block->size - sizeof *block);
}
