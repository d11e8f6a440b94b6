// The description of a surface that eglcore hands to a client library's make-current slot.
// Client libraries never see EGL's own surface record.
#pragma once

#include <cstdint>

struct pvl_memdesc;

enum class egl_surface_class : uint32_t {
    Native = 0,  // a window or a pixmap
    Pbuffer = 11,
    ClientBuffer = 12,
};

// How the pixels of an image are arranged. Surfaces are always Rgb.
enum class egl_pixel_layout : int32_t {
    Rgb = 0,
    PackedYuvA = 1,           // one plane, two bytes a pixel
    PackedYuvB = 2,           // the same with the other byte order
    ThreePlanes = 3,          // luma, then two chroma planes of half width and half height
    TwoPlanesHalfHeight = 4,  // luma, then interleaved chroma of half width and half height
    TwoPlanesFullHeight = 5,  // luma, then interleaved chroma of half width
};

// Surface memory is laid out in square tiles of this many pixels a side, so row lengths and row
// counts are padded to multiples of it.
inline constexpr int32_t kSurfaceTilePixels = 32;

// Colour memory holds the top row first. The bit positions below are the ones client libraries
// match formats by; in memory, 4444 and 5551 pixels have red at the top and alpha at the bottom,
// and 8888 pixels are the bytes R, G, B, A.
struct egl_surface_desc {
    int32_t width;
    int32_t height;
    egl_pixel_layout layout;

    int32_t red_size;
    int32_t green_size;
    int32_t blue_size;
    int32_t alpha_size;
    int32_t luminance_size;

    int32_t red_position;
    int32_t green_position;
    int32_t blue_position;
    int32_t alpha_position;

    int32_t pitch;  // bytes
    int32_t bytes_per_pixel;
    int32_t sample_buffers;
    int32_t samples;
    uint32_t depth_buffer_flags;
    uint32_t color_buffer_flags;
    int32_t single_buffered;  // also set when the colour buffer comes with the surface
    int32_t alpha_mask_size;
    int32_t vg_alpha_format;
    int32_t vg_colorspace;
    egl_surface_class surface_class;
    int32_t depth_size;
    int32_t stencil_size;
    uintptr_t native_handle;  // the window, passed through to the back end; 0 for other kinds

    // Any of the three may be empty (GPU address 0). eglcore owns the memory.
    pvl_memdesc* color_buffers[2];
    pvl_memdesc* multisample_buffer;

    void* gl_surface;  // from the ES table's allocate-surface slot
    void* vg_surface;  // from the OpenVG table's allocate-surface slot
};

static_assert(sizeof(void*) != 4 || sizeof(egl_surface_desc) == 31 * 4);
