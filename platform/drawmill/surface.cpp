// Making, mapping and locking surfaces.
#include "surface.h"

#include "boundary.h"
#include "context.h"
#include "formats.h"
#include "texture.h"

namespace k17::drawmill {
namespace {

// In dw_surface::flags: the record is the start of an OwnSurface.
constexpr uint32_t kOwnSurface = 1u << 8;

struct OwnSurface : dw_surface {
    SurfaceView view;
};

OwnSurface* make_surface(SurfaceView view) {
    const gpu::Image image = view.image();
    dw_surface record{.flags = kOwnSurface, .samples = 1};
    if (!image.empty()) {
        record.width = image.width;
        record.height = record.aligned_height = image.height;
        record.depth = 1;
        record.format = surface_code(image.format);
        record.bytes_per_pixel = gpu::format_info(image.format).bytes;
        record.pitch = image.row_pitch / record.bytes_per_pixel;
        if (view.pixels.block) record.memory = view.pixels.block->descriptor();
    }
    OwnSurface* surface = new (std::nothrow) OwnSurface{record, std::move(view)};
    if (surface) surface->view.surface = surface;
    return surface;
}

dw_surface* map_level(dw_texture* handle, int face, int level, int z_offset) {
    const Texture& texture = as_texture(handle);
    const MipChain& chain = texture.chains[face];
    SurfaceView view{.slice = z_offset};
    if (up_to(level, gpu::kMaxMipLevels - 1))
        view.texture_level = {texture.self, &chain.levels[level]};
    dw_surface* surface = make_surface(std::move(view));
    if (!surface) return nullptr;
    surface->width = chain.width;
    surface->height = chain.height;
    surface->depth = chain.depth;
    surface->z_offset = z_offset;
    if (surface->format == DW_SURFACE_NONE)
        surface->format = surface_code(*texel_format(chain.format));
    return surface;
}

}  // namespace

gpu::Image SurfaceView::image() const {
    if (!texture_level) return pixels.image;
    const gpu::Image& level = texture_level->image;
    const bool usable = !level.empty() && up_to(slice, level.depth - 1) &&
                        surface_code(level.format) != DW_SURFACE_NONE;
    return usable ? level.slice(slice) : gpu::Image{};
}

SurfaceView view_of(const dw_surface* surface, Samples samples) {
    if (!surface) return {};
    if (surface->flags & kOwnSurface) return static_cast<const OwnSurface*>(surface)->view;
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
    return {surface, {place_image(layout, surface->memory)}};
}

}  // namespace k17::drawmill

using namespace k17;
using namespace k17::drawmill;

dw_surface* dw_surface_alloc(dw_context*, int32_t code, int32_t width, int32_t height,
                             int32_t depth) {
    const auto format = surface_format(code);
    if (!format || !is_valid_size(width, height) || depth != 1) return nullptr;
    return guarded_allocation([&] {
        const int row_length = align_up(width, kPitchAlignment);
        return make_surface({.pixels = allocate_pixels(*format, width, height, 1, row_length)});
    });
}

dw_surface* dw_surface_map_image(int32_t code, int32_t width, int32_t height, int32_t depth,
                                 const pvl_memdesc* memory, int32_t pitch) {
    const auto format = surface_format(code);
    if (!format || depth != 1 || !memory) return nullptr;
    const gpu::Image image = map_image(*format, width, height, pitch, *memory);
    dw_surface* surface = image.empty() ? nullptr : make_surface({.pixels = {image}});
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
    if (context) context->targets.forget(surface);
    delete static_cast<OwnSurface*>(surface);
}

void* dw_surface_lock(dw_context* context, dw_surface* surface, uint32_t) {
    context->targets.resolve();
    return view_of(surface).image().data;
}

// The CPU and the GPU see the same memory, so there is nothing to write back.
void dw_surface_unlock(dw_context*, dw_surface*) {}

void dw_surface_setnativewindow(dw_context*, dw_surface* surface, uintptr_t window) {
    surface->native_handle = window;
}
