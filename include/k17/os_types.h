// The records that both OS layers, sysport and kernport, hand out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/export.h"

struct os_mutex;
struct os_lib_handle;
using os_handle = void*;
using os_thread_entry = uint32_t (*)(void* parameter);

// Updated without a lock: calls that run at the same moment may go uncounted.
struct os_stats {
    uint64_t allocations;
    uint64_t frees;
    uint64_t bytes_allocated;
    uint64_t shared_allocations;
    uint64_t shared_frees;
    uint64_t shared_bytes;
    uint64_t objects_created;
    uint64_t objects_freed;
};

struct os_sysinfo {
    uint32_t unreported[6];
    uint32_t page_size;
    uint32_t longest_path;
    uint32_t highest_tls_slot;
    uint32_t reserved;
};
