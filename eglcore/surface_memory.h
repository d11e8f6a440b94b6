// The colour memory of surfaces, and the descriptor that tells a client library about it.
#pragma once

#include "config.h"

namespace k17::egl {

constexpr uint64_t round_up(uint64_t value, uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

constexpr uint64_t align_to_tile(uint64_t pixels) { return round_up(pixels, kSurfaceTilePixels); }

// No block is larger, so that sizes and offsets fit an EGLint.
inline constexpr uint64_t kMaxBlockBytes = INT32_MAX;

// Leaves the descriptor empty on failure.
bool allocate_gpu_memory(pvl_memdesc& memory, uint64_t size);
void free_gpu_memory(pvl_memdesc& memory);
void free_buffers(SurfaceBuffers& buffers);

// For the pbuffer's width and height, which it halves until they fit if the largest was asked for.
bool allocate_pbuffer_memory(egl_surface& pbuffer, const egl_config& config);

// The size of a window or a pixmap; none when it is gone.
struct Extent {
    int32_t width = 0;
    int32_t height = 0;
};
std::optional<Extent> native_extent(const egl_surface& surface);
// What EGL_WIDTH and EGL_HEIGHT answer. Needs the surface's lock.
Extent queried_extent(const egl_surface& surface);
bool has_been_resized(const egl_surface& surface);

// Makes the buffers match the native object; the context's library allocates those of a window.
// Needs the surface's lock.
bool egl_surface_buffers(const egl_context& context, egl_surface& surface);

egl_surface_desc egl_fill_surface_desc(egl_surface& surface);

}  // namespace k17::egl
