// GPU memory: whole physical pages, whose physical address is their GPU address.
#include <cstring>

#include "kernel.h"
#include "os/memory.h"

using namespace k17::kernel;

namespace {

template <class Access>
int with_range(const pvl_memdesc* memory, uint32_t offset, uint32_t size, Access access) {
    Kernel kernel;
    const Allocation* allocation = kernel->find(*memory);
    if (!allocation || uint64_t{offset} + size > allocation->memory.size)
        return PVL_FAILURE_BADPARAM;
    access(static_cast<std::byte*>(allocation->memory.hostptr) + offset);
    return PVL_SUCCESS;
}

}  // namespace

Allocation* State::find(const pvl_memdesc& memory) {
    const auto found = allocations.find(memory.gpuaddr);
    return found != allocations.end() && found->second.memory.serial == memory.serial
               ? &found->second
               : nullptr;
}

bool State::free(const pvl_memdesc& memory) {
    const Allocation* allocation = find(memory);
    if (!allocation) return false;
    kos_free_physical(allocation->memory.hostptr);
    allocations.erase(memory.gpuaddr);
    return true;
}

int kpvl_sharedmem_alloc(uint32_t device, uint32_t size, uint32_t flags, pvl_memdesc* memory) {
    *memory = {};
    if (device > PVL_DEVICE_COUNT || size == 0) return PVL_FAILURE_BADPARAM;
    Kernel kernel;
    const ProcessId caller = kos_callerprocess_getid();
    if (!kernel->clients.contains(caller)) return PVL_FAILURE_NOTINITIALIZED;
    pvl_memdesc block = {.size = size, .flags = flags, .serial = ++kernel->last_serial};
    if (kos_alloc_physical(&block.hostptr, &block.gpuaddr,
                           static_cast<int>((size - 1) / kPageSize + 1)) != 0) {
        return PVL_FAILURE_OUTOFMEM;
    }
    kernel->allocations[block.gpuaddr] = {block, caller};
    *memory = block;
    return PVL_SUCCESS;
}

int kpvl_sharedmem_free(pvl_memdesc* memory) {
    if (!Kernel()->free(*memory)) return PVL_FAILURE_BADPARAM;
    *memory = {};
    return PVL_SUCCESS;
}

int kpvl_sharedmem_read(const pvl_memdesc* memory, void* destination, uint32_t offset,
                        uint32_t size) {
    return with_range(memory, offset, size,
                      [&](std::byte* range) { std::memmove(destination, range, size); });
}

int kpvl_sharedmem_write(const pvl_memdesc* memory, uint32_t offset, const void* source,
                         uint32_t size) {
    return with_range(memory, offset, size,
                      [&](std::byte* range) { std::memmove(range, source, size); });
}

int kpvl_sharedmem_set(const pvl_memdesc* memory, uint32_t offset, uint32_t value, uint32_t size) {
    return with_range(memory, offset, size,
                      [&](std::byte* range) { std::memset(range, value & 0xFF, size); });
}

uint32_t kpvl_sharedmem_largestfreeblock(uint32_t device, uint32_t) {
    return device <= PVL_DEVICE_COUNT ? GetLargestFreePhysMem() : 0;
}
