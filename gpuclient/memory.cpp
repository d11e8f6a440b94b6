// GPU memory. Allocation goes to the driver; copies go straight through the CPU address.
#include <cstddef>
#include <cstring>

#include "connection.h"

namespace {

// Null unless the range lies inside the block. A descriptor of memory that was not allocated here,
// such as a bitmap's, may leave its size 0 and is then taken on trust.
std::byte* host_range(const pvl_memdesc* memory, uint32_t offset, uint64_t size) {
    if (!memory || !memory->hostptr) return nullptr;
    if (memory->size != 0 && (offset > memory->size || size > memory->size - offset))
        return nullptr;
    return static_cast<std::byte*>(memory->hostptr) + offset;
}

}  // namespace

int pvl_memory_alloc(uint32_t device_id, uint32_t size, uint32_t flags, pvl_memdesc* memory) {
    return send_request(PVL_IOCTL_SHAREDMEM_ALLOC, device_id, size, flags, memory);
}

int pvl_memory_free(pvl_memdesc* memory) { return send_request(PVL_IOCTL_SHAREDMEM_FREE, memory); }

int pvl_memory_set(const pvl_memdesc* memory, uint32_t offset, uint32_t value, uint32_t size) {
    return send_request(PVL_IOCTL_SHAREDMEM_SET, memory, offset, value, size);
}

uint32_t pvl_memory_getlargestfreeblock(uint32_t device_id, uint32_t flags) {
    uint32_t size = 0;
    send_request(PVL_IOCTL_SHAREDMEM_LARGESTFREEBLOCK, device_id, flags, &size);
    return size;
}

int pvl_memory_read(const pvl_memdesc* memory, void* destination, uint32_t size, uint32_t offset) {
    const std::byte* source = host_range(memory, offset, size);
    if (!source || !destination) return PVL_FAILURE_BADPARAM;
    std::memcpy(destination, source, size);
    return PVL_SUCCESS;
}

int pvl_memory_write(const pvl_memdesc* memory, const void* source, uint32_t size,
                     uint32_t offset) {
    return pvl_memory_write_multiple(memory, source, 0, 0, size, 1, offset);
}

int pvl_memory_write_multiple(const pvl_memdesc* memory, const void* source, uint32_t source_stride,
                              uint32_t destination_stride, uint32_t row_bytes, uint32_t rows,
                              uint32_t offset) {
    if (rows == 0) return PVL_SUCCESS;
    std::byte* destination =
        host_range(memory, offset, uint64_t{rows - 1} * destination_stride + row_bytes);
    if (!destination || !source) return PVL_FAILURE_BADPARAM;
    for (size_t row = 0; row < rows; ++row) {
        std::memcpy(destination + row * destination_stride,
                    static_cast<const std::byte*>(source) + row * source_stride, row_bytes);
    }
    return PVL_SUCCESS;
}

int pvl_memory_cacheoperation(const pvl_memdesc*, uint32_t, uint32_t, uint32_t) {
    return PVL_SUCCESS;
}

int pvl_memory_fromhostpointer(uint32_t, pvl_memdesc*, void*) { return PVL_FAILURE_NOTSUPPORTED; }

void* pvl_sharedmem_gethostaddr(const pvl_memdesc* memory) {
    return memory ? memory->hostptr : nullptr;
}

int pvl_translate_physaddr(void* address, uint32_t* physical_address) {
    return send_request(PVL_IOCTL_TRANSLATE_PHYSADDR, address, physical_address);
}
