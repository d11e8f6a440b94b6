// Between EGL's description of a surface and the engine's of an image.
#pragma once

#include "k17/egl_surface.h"
#include "vgengine.h"

k17::vg::PixelFormat vg_config_to_image_format(const egl_surface_desc& descriptor);
egl_surface_desc describe_as_surface(const k17::vg::Image& image);

// Surfaces are allocated in whole tiles each way.
constexpr int32_t aligned_to_tiles(int32_t pixels) {
    return (pixels + kSurfaceTilePixels - 1) / kSurfaceTilePixels * kSurfaceTilePixels;
}
