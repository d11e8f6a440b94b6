// kernport's exports. All memory comes from the C run-time heap of the hosting process.
#include <cstdarg>
#include <cstdlib>

#include "k17/kernport.h"
#include "os/device.h"
#include "os/file.h"
#include "os/loader.h"
#include "os/memory.h"
#include "services.h"

namespace services = k17::services;

const services::Layer services::layer = {.mutex_records = {kos_malloc, kos_free},
                                         .library_records = {kos_malloc, kos_free},
                                         .longest_library_name = services::kLongestObjectName};

namespace {

constinit services::SyncBlock sync_block("syncblock");

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(kos_dll_main)

#define OS_SERVICE(result, name, parameters, arguments) \
    result kos_##name parameters { return services::name arguments; }
#include "k17/os_services.inc"

void* kos_malloc(size_t size) {
    services::count_allocation(size);
    return std::malloc(size);
}

// The kernel graphics layer has never had zeroed or resized blocks from here, so neither gives
// one; the zeroing allocator still counts the request.
void* kos_calloc(size_t count, size_t size) {
    services::count_allocation(count * size);
    return nullptr;
}

void* kos_realloc(void*, size_t) { return nullptr; }

void kos_free(void* block) {
    services::count(services::statistics.frees);
    std::free(block);
}

int kos_alloc_physical(void** address, uint32_t* physical_address, int pages) {
    const bool fits = pages > 0 && static_cast<DWORD>(pages) <= UINT32_MAX / kPageSize;
    *address =
        fits ? AllocPhysMem(pages * kPageSize, PAGE_READWRITE, 0, 0, physical_address) : nullptr;
    return services::status(*address);
}

int kos_free_physical(void* address) { return services::status(FreePhysMem(address)); }

uintptr_t kos_memoryfence(uintptr_t argument) {
    __sync_synchronize();
    return argument;
}

os_handle kos_event_create(int manual_reset) {
    return CreateEventW(nullptr, manual_reset != 0, FALSE, nullptr);
}

uint32_t kos_callerprocess_getid() { return GetCallerProcess(); }

int kos_sharedmem_create() { return services::kSucceeded; }
int kos_sharedmem_destroy() { return services::kSucceeded; }

int kos_syncblock_start() { return sync_block.start(); }
int kos_syncblock_end() { return sync_block.end(); }

std::FILE* kos_fopen(const char* path, const char* mode) { return DeviceFileOpen(path, mode); }

int kos_fprintf(std::FILE* file, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int written = std::vfprintf(file, format, arguments);
    va_end(arguments);
    return written;
}

int kos_fclose(std::FILE* file) { return std::fclose(file); }
