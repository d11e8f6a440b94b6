// The user-mode OS layer: memory, locks, thread-local slots, events, time, libraries and strings.
// k17/os_scoped.h has owning wrappers.
#pragma once

#include "k17/os_types.h"

#define OS_SERVICE(result, name, parameters, arguments) K17_API result os_##name parameters;
#include "k17/os_services.inc"

// Blocks are aligned for any type. A size of 0, or of 2 GiB and more, gives null.
K17_API void* os_malloc(size_t size);
K17_API void* os_calloc(size_t count, size_t size);
// Leaves the block intact when it fails; size 0 frees it.
K17_API void* os_realloc(void* block, size_t size);
K17_API void os_free(void* block);

// Memory that processes share by name. Unmap and free answer non-zero on success.
K17_API os_handle os_nameshare_malloc(uint32_t size, const char* name, int zero_fill);
K17_API void* os_nameshare_map(uint32_t size, os_handle mapping);
K17_API int os_nameshare_unmap(void* view);
K17_API int os_nameshare_free(os_handle mapping);

K17_API char* os_strncat(char* to, const char* from, size_t size);

// Resets by hand exactly when the argument is 1.
K17_API os_handle os_event_create(int manual_reset);
// Closes the handle, answering non-zero on success; the thread runs on.
K17_API int os_thread_destroy(os_handle thread);

K17_API int os_window_validate(os_handle window);
K17_API int os_window_getdimensions(os_handle window, int32_t* left, int32_t* bottom,
                                    int32_t* width, int32_t* height);

// Three locks, 0 to 2, that are common to all processes.
K17_API int os_syncblock_start(int index);
K17_API int os_syncblock_end(int index);
K17_API int os_syncblock_free();

// Sums, per counter, the time between outermost start/end pairs that start inside a window of real
// time. The caller frees the set with os_free.
typedef struct os_cpu_timer_set {
    int32_t depth;
    int32_t active;
    int32_t count;
    int64_t window_start;  // in performance-counter ticks; moves up to each measurement's start
    int64_t window_end;
    int64_t frequency;
    int64_t* totals;
} os_cpu_timer_set;

K17_API os_cpu_timer_set* os_cpuTimerInit(int count, int delay_ms, int length_ms);
K17_API void os_cpuTimerStart(os_cpu_timer_set* set);
K17_API void os_cpuTimerEnd(os_cpu_timer_set* set, int index);
K17_API void os_cpuTimerPrint(const os_cpu_timer_set* set, const char* const* names,
                              const char* path);

// Without effect in user mode.
K17_API int os_alloc_physical(void** address, uint32_t* physical_address, int pages);
K17_API int os_free_physical(void* address);
K17_API int os_map_physical(void** address, uint32_t physical_address, int pages);
K17_API int os_unmap_physical(void* address);
K17_API uintptr_t os_memoryfence(uintptr_t argument);
