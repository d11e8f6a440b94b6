// Allocates GPU memory, and frees it once the GPU has finished with it.
#include "context.h"

namespace {

constexpr uint32_t kSurfaceMemoryFlags = 0x80000004;
constexpr int32_t kWordBytes = sizeof(uint32_t);

}  // namespace

n2d_status n2d_gpu_alloc(uint32_t bytes, pvl_memdesc& memory) {
    const int result = pvl_memory_alloc(PVL_DEVICE_3D, bytes,
                                        PVL_MEMFLAGS_ALIGN_PAGE | kSurfaceMemoryFlags, &memory);
    return result == PVL_SUCCESS ? N2D_STATUS_OK : N2D_STATUS_NO_RESOURCES;
}

n2d_status n2d_gpu_free_after(const n2d_context& context, pvl_memdesc& memory, uint32_t timestamp) {
    const int result =
        pvl_cp_freememontimestamp(context.device, &memory, timestamp, PVL_TIMESTAMP_RETIRED);
    return result == PVL_SUCCESS ? N2D_STATUS_OK : N2D_STATUS_FAILED;
}

bool n2d_gpu_array_create(n2d_context& context, int32_t count, int32_t stride, n2d_gpu_array& array,
                          const void* data) {
    n2d_gpu_array_release(context, array);
    array = {.count = count, .stride = stride, .bytes = count * stride * kWordBytes};
    array.valid = n2d_gpu_alloc(array.bytes, array.memory) == N2D_STATUS_OK;
    n2d_gpu_array_write(array, data, 0, count);
    return array.valid;
}

void n2d_gpu_array_write(n2d_gpu_array& array, const void* data, int32_t first, int32_t count) {
    const int32_t element_bytes = array.stride * kWordBytes;
    if (array.valid && data)
        pvl_memory_write(&array.memory, data, count * element_bytes, first * element_bytes);
}

void n2d_gpu_array_release(n2d_context& context, n2d_gpu_array& array) {
    if (array.valid) n2d_gpu_free_after(context, array.memory, context.last_timestamp);
    array.valid = 0;
}
