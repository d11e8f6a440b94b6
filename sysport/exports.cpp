// sysport's exports, apart from the CPU timers.
#include <cstdlib>
#include <cstring>

#include "display.h"
#include "k17/sysport.h"
#include "os/memory.h"
#include "router.h"
#include "services.h"

namespace services = k17::services;
using services::statistics;

// Mutex records cannot come from os_malloc: the heaps' own locks are among them.
const services::Layer services::layer = {.mutex_records = {std::malloc, std::free},
                                         .library_records = {os_malloc, os_free},
                                         .longest_library_name = MAX_PATH - 1};

namespace {

constinit services::SyncBlock sync_blocks[] = {services::SyncBlock("syncblockmutex"),
                                               services::SyncBlock("resourcewait"),
                                               services::SyncBlock("objectwait")};

bool is_sync_block(int index) { return index >= 0 && index < std::ssize(sync_blocks); }

}  // namespace

#define OS_SERVICE(result, name, parameters, arguments) \
    result os_##name parameters { return services::name arguments; }
#include "k17/os_services.inc"

void* os_malloc(size_t size) {
    if (size == 0) return nullptr;
    services::count_allocation(size);
    return os_alloc_route(size);
}

void* os_calloc(size_t count, size_t size) {
    if (count == 0 || size == 0) return nullptr;
    services::count_allocation(count * size);
    return os_calloc_route(count, size);
}

void* os_realloc(void* block, size_t size) { return os_realloc_route(block, size); }

void os_free(void* block) {
    services::count(statistics.frees);
    os_free_route(block);
}

os_handle os_nameshare_malloc(uint32_t size, const char* name, int zero_fill) {
    const auto wide = services::widen(name, services::kLongestObjectName);
    if (!wide) return nullptr;
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, wide->data());
    if (!mapping || GetLastError() == ERROR_ALREADY_EXISTS) return mapping;
    if (void* view = zero_fill ? os_nameshare_map(size, mapping) : nullptr) {
        std::memset(view, 0, size);
        os_nameshare_unmap(view);
    }
    services::count_shared_allocation(size);
    return mapping;
}

void* os_nameshare_map(uint32_t size, os_handle mapping) {
    return MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
}

int os_nameshare_unmap(void* view) { return UnmapViewOfFile(view); }

int os_nameshare_free(os_handle mapping) {
    services::count(statistics.shared_frees);
    return CloseHandle(mapping);
}

char* os_strncat(char* to, const char* from, size_t size) { return std::strncat(to, from, size); }

os_handle os_event_create(int manual_reset) {
    return CreateEventW(nullptr, manual_reset == 1, FALSE, nullptr);
}

int os_thread_destroy(os_handle thread) { return CloseHandle(thread); }

int os_window_validate(os_handle window) { return services::status(IsWindow(window)); }

int os_window_getdimensions(os_handle window, int32_t* left, int32_t* bottom, int32_t* width,
                            int32_t* height) {
    RECT client;
    if (!GetClientRect(window, &client)) return services::kFailed;
    *left = client.left;
    *bottom = client.bottom;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return services::kSucceeded;
}

int os_syncblock_start(int index) {
    return is_sync_block(index) ? sync_blocks[index].start() : services::kFailed;
}

int os_syncblock_end(int index) {
    return is_sync_block(index) ? sync_blocks[index].end() : services::kFailed;
}

int os_syncblock_free() {
    int result = services::kSucceeded;
    for (auto& block : sync_blocks) result |= block.free();
    return result;
}

int os_alloc_physical(void**, uint32_t*, int) { return services::kSucceeded; }
int os_free_physical(void*) { return services::kSucceeded; }
int os_map_physical(void**, uint32_t, int) { return services::kSucceeded; }
int os_unmap_physical(void*) { return services::kSucceeded; }
uintptr_t os_memoryfence(uintptr_t argument) { return argument; }
