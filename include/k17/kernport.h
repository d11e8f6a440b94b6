// The OS layer of the kernel graphics layer: sysport's twin on the driver side.
#pragma once

#include <cstdio>

#include "k17/os_types.h"

#define OS_SERVICE(result, name, parameters, arguments) K17_API result kos_##name parameters;
#include "k17/os_services.inc"

K17_API void* kos_malloc(size_t size);
K17_API void kos_free(void* block);
// These two allocate nothing and answer null.
K17_API void* kos_calloc(size_t count, size_t size);
K17_API void* kos_realloc(void* block, size_t size);

K17_API int kos_alloc_physical(void** address, uint32_t* physical_address, int pages);
K17_API int kos_free_physical(void* address);
// A full barrier. Answers its argument.
K17_API uintptr_t kos_memoryfence(uintptr_t argument);

// Resets by hand whenever the argument is non-zero.
K17_API os_handle kos_event_create(int manual_reset);
K17_API uint32_t kos_callerprocess_getid();

// Without effect on this platform.
K17_API int kos_sharedmem_create();
K17_API int kos_sharedmem_destroy();

// One lock that is common to all processes.
K17_API int kos_syncblock_start();
K17_API int kos_syncblock_end();

K17_API std::FILE* kos_fopen(const char* path, const char* mode);
K17_API int kos_fprintf(std::FILE* file, const char* format, ...);
K17_API int kos_fclose(std::FILE* file);
