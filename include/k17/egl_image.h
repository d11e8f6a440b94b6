// EGL images as the client libraries see them.
#pragma once

#include <cstdint>

#include "k17/egl_surface.h"

// Starts every record of eglcore whose destruction can be deferred.
struct egl_ref_header {
    int16_t count;
    uint8_t dead;
};

// Where egl_image places the alpha channel of most formats that have none: past the 32-bit texel.
inline constexpr int32_t kNoAlphaPosition = 32;

// Client libraries read the size, layout, channel and memory fields, which never change while
// they hold a reference. The rest is eglcore's own.
struct egl_image {
    egl_ref_header* references;
    uint32_t handle;
    egl_image* previous;
    egl_image* next;

    int32_t width;
    int32_t height;
    int32_t pitch;  // bytes
    egl_pixel_layout layout;
    pvl_memdesc* planes[3];  // YUV layouts only, luma first

    int32_t alpha_size;
    int32_t blue_size;
    int32_t green_size;
    int32_t red_size;
    int32_t red_position;
    int32_t green_position;
    int32_t blue_position;
    int32_t alpha_position;  // kNoAlphaPosition for most formats without alpha

    uint32_t target;
    void* buffer;
    int32_t texture_level;
    int32_t texture_zoffset;
    int32_t owns_descriptors;  // the memory descriptors are freed with the record
    int32_t owns_memory;       // and so is the GPU memory that they name
    pvl_memdesc* color;        // the Rgb layout only
};

static_assert(sizeof(void*) != 4 || sizeof(egl_image) == 26 * 4);
