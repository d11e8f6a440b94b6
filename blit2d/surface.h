// Surfaces and their pixel formats.
#pragma once

#include <array>

#include "gpu_packets.h"
#include "k17/pvl.h"
#include "n2d.h"

using n2d_color = std::array<float, 4>;  // red, green, blue, alpha

struct n2d_surface {
    static constexpr uint32_t kLocked = 0x10000;

    int32_t width;
    int32_t height;
    int32_t pitch;
    int32_t aligned_height;
    int32_t bits_per_pixel;
    int32_t format;
    pvl_memdesc memory;  // of size 0 when it is the caller's
    uint32_t flags;      // N2D_SURFACE_* and kLocked
    uint32_t info;
    uint32_t color_info;
    k17::packets::TextureConstant fetch;
    int32_t busy;  // a submitted operation has used the surface
    uint32_t timestamp;
    n2d_surface* next;  // in the list of its context's surfaces

    bool locked() const { return flags & kLocked; }
    n2d_color unpack(uint32_t pixel) const;
};

inline bool is_locked(const n2d_surface* surface) { return surface && surface->locked(); }
inline bool is_available(const n2d_surface* surface) { return surface && !surface->locked(); }

// Whether the context allocated this surface and has not freed it. Reads no other record.
bool n2d_owns(const n2d_context& context, const n2d_surface* surface);

int32_t n2d_surface_alloc(n2d_context& context, n2d_surface** out, n2d_surface_desc& desc);
int32_t n2d_surface_free(n2d_context& context, n2d_surface& surface);
int32_t n2d_surface_lock(n2d_context& context, n2d_surface& surface, void** pixels);
void n2d_surface_unlock(n2d_context& context, n2d_surface& surface);
// Frees every surface that the context still has, when it is destroyed.
void n2d_surface_free_all(n2d_context& context);
