// The records that both OS layers, sysport and kernport, hand out. C callers include it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "k17/export.h"

typedef struct os_mutex os_mutex;
typedef struct os_lib_handle os_lib_handle;
typedef void* os_handle;
typedef uint32_t (*os_thread_entry)(void* parameter);

// Updated without a lock: calls that run at the same moment may go uncounted.
typedef struct os_stats {
    uint64_t allocations;
    uint64_t frees;
    uint64_t bytes_allocated;
    uint64_t shared_allocations;
    uint64_t shared_frees;
    uint64_t shared_bytes;
    uint64_t objects_created;
    uint64_t objects_freed;
} os_stats;

typedef struct os_sysinfo {
    uint32_t unreported[6];
    uint32_t page_size;
    uint32_t longest_path;
    uint32_t highest_tls_slot;
    uint32_t reserved;
} os_sysinfo;
