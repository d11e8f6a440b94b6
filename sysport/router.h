// Sends each allocation to the private heap or, from the process's threshold up, to the shared one.
#pragma once

#include <cstddef>

void* os_alloc_route(size_t size);
void* os_calloc_route(size_t count, size_t size);
void* os_realloc_route(void* block, size_t size);
void os_free_route(void* block);
