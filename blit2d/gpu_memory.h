// GPU memory for surfaces, and the small arrays of vertex data.
#pragma once

#include "k17/pvl.h"
#include "n2d.h"

// A corner of the unit square, or of a strip cut from it, is x and y in one word each.
inline constexpr int32_t kCornerWords = 2;

struct n2d_gpu_array {
    int32_t valid;
    int32_t count;
    int32_t stride;  // words per element
    int32_t bytes;
    uint32_t last_use;  // kept for the batch array only
    pvl_memdesc memory;
};

int32_t n2d_gpu_alloc(uint32_t bytes, pvl_memdesc& memory);
int32_t n2d_gpu_free_after(const n2d_context& context, pvl_memdesc& memory, uint32_t timestamp);

// `data` may be null.
bool n2d_gpu_array_create(n2d_context& context, int32_t count, int32_t stride, n2d_gpu_array& array,
                          const void* data);
void n2d_gpu_array_write(n2d_gpu_array& array, const void* data, int32_t first, int32_t count);
void n2d_gpu_array_release(n2d_context& context, n2d_gpu_array& array);
