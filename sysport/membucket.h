// The MemBucket: a page-granular heap in one region that all processes see at the same addresses.
// Its caller holds the lock that all processes share.
#pragma once

#include <cstddef>
#include <cstdint>

// Heads each block. The list is ordered by offset.
struct alignas(std::max_align_t) membucket_block {
    membucket_block* next;
    uint32_t magic;
    uint32_t owner;  // only recorded: any process may release any block
    uint32_t offset;
    uint32_t size;  // whole pages, this header included
};

struct membucket_descriptor {
    membucket_block* first;
    int32_t size;
    std::byte* base;  // null when the region could not be reserved
};

bool membucket_reserve(membucket_descriptor* bucket, int32_t size);
void* membucket_alloc(membucket_descriptor* bucket, int32_t size);
// An address that is no block's payload is ignored.
void membucket_free(membucket_descriptor* bucket, void* payload);
// The bytes of a block that its owner may have written.
size_t membucket_usable_size(void* payload);
