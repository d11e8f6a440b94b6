// Making, mapping and locking surfaces.
#include "surface.h"

#include <climits>

#include "boundary.h"
#include "context.h"
#include "formats.h"
#include "texture.h"

namespace k17::drawmill {
namespace {

// In dw_surface::flags: the record is the start of an OwnSurface.
constexpr uint32_t kOwnSurface = 1u << 8;

struct OwnSurface : dw_surface {
    Pixels pixels;
};

OwnSurface* make_surface(Pixels pixels) {
    const gpu::Image& image = pixels.image;
    dw_surface record{.flags = kOwnSurface, .samples = 1};
    if (!image.empty()) {
        record.width = image.width;
        record.height = record.aligned_height = image.height;
        record.depth = 1;
        record.format = surface_code(image.format);
        record.bytes_per_pixel = gpu::format_info(image.format).bytes;
        record.pitch = image.row_pitch / record.bytes_per_pixel;
        if (pixels.block) record.memory = pixels.block->descriptor();
        record.memory.hostptr = image.data;
    }
    return new (std::nothrow) OwnSurface{record, std::move(pixels)};
}

dw_surface* map_level(dw_texture* texture, int face, int level, int z_offset) {
    const MipChain& chain = as_texture(texture).chains[face];
    const auto format = texel_format(chain.format);
    const int32_t code = format ? surface_code(*format) : DW_SURFACE_NONE;
    Pixels pixels;
    if (code != DW_SURFACE_NONE && chain.has(level) &&
        up_to(z_offset, chain.levels[level].image.depth - 1)) {
        pixels = {chain.levels[level].image.slice(z_offset), chain.levels[level].block};
    }
    dw_surface* surface = make_surface(std::move(pixels));
    if (!surface) return nullptr;
    surface->width = chain.width;
    surface->height = chain.height;
    surface->depth = chain.depth;
    surface->z_offset = z_offset;
    surface->format = code;
    return surface;
}

}  // namespace

Pixels pixels_of(const dw_surface* surface, Samples samples) {
    if (!surface) return {};
    if (surface->flags & kOwnSurface) return static_cast<const OwnSurface*>(surface)->pixels;
    const auto format = surface_format(surface->format);
    if (!format || !is_valid_size(surface->pitch, surface->height)) return {};
    const auto row = static_cast<int32_t>(gpu::row_bytes(*format, surface->pitch));
    const int slices = samples == Samples::All ? std::max(surface->samples, 1) : 1;
    const gpu::Image layout{nullptr,
                            *format,
                            surface->width,
                            surface->height,
                            slices,
                            row,
                            row * align_up(surface->height, kPitchAlignment)};
    return {place_image(layout, surface->memory), nullptr};
}

}  // namespace k17::drawmill

using namespace k17;
using namespace k17::drawmill;

dw_surface* dw_surface_alloc(dw_context*, int32_t code, int32_t width, int32_t height,
                             int32_t depth) {
    const auto format = surface_format(code);
    if (!format || !is_valid_size(width, height) || depth != 1) return nullptr;
    return guarded_allocation([&] {
        return make_surface(
            allocate_pixels(*format, width, height, 1, align_up(width, kPitchAlignment)));
    });
}

dw_surface* dw_surface_map_image(int32_t code, int32_t width, int32_t height, int32_t depth,
                                 const pvl_memdesc* memory, int32_t pitch) {
    const auto format = surface_format(code);
    if (!format || depth != 1 || !memory) return nullptr;
    const gpu::Image image = map_image(*format, width, height, pitch, *memory);
    dw_surface* surface = image.empty() ? nullptr : make_surface({image, nullptr});
    if (surface) surface->memory = *memory;
    return surface;
}

dw_surface* dw_surface_map_texture2d(dw_context*, dw_texture* texture, int32_t level) {
    return map_level(texture, 0, level, 0);
}

dw_surface* dw_surface_map_cubeface(dw_context*, dw_texture* texture, int32_t face, int32_t level) {
    return up_to(face, gpu::kCubeFaces - 1) ? map_level(texture, face, level, 0) : nullptr;
}

dw_surface* dw_surface_map_texture3d(dw_context*, dw_texture* texture, int32_t level,
                                     int32_t z_offset) {
    return map_level(texture, 0, level, z_offset);
}

void dw_surface_free(dw_context* context, dw_surface* surface) {
    if (!surface || !(surface->flags & kOwnSurface)) return;
    const std::unique_ptr<OwnSurface> own(static_cast<OwnSurface*>(surface));
    // A target keeps a block alive, but cannot do so for a client's memory.
    if (context && !own->pixels.block) context->targets.forget(own->pixels.image);
}

void* dw_surface_lock(dw_context* context, dw_surface* surface, uint32_t) {
    context->targets.resolve();
    return pixels_of(surface).image.data;
}

// The CPU and the GPU see the same memory, so there is nothing to write back.
void dw_surface_unlock(dw_context*, dw_surface*) {}

void dw_surface_setnativewindow(dw_context*, dw_surface* surface, uintptr_t window) {
    surface->native_handle = window;
}
