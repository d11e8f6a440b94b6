// Choosing render targets, resolving them, tiling and swapping.
#include "targets.h"

#include "context.h"

namespace k17::drawmill {
namespace {

bool same_shape(const gpu::Image& a, const gpu::Image& b) {
    return !a.empty() && !b.empty() && a.format == b.format && a.width == b.width &&
           a.height == b.height;
}

// A client's record that names memory and a format, yet gives no pixels.
bool is_malformed(const dw_surface* surface, const SurfaceView& view) {
    return surface && surface->memory.hostptr && surface->format != DW_SURFACE_NONE &&
           view.image().empty();
}

}  // namespace

void Targets::set(SurfaceView color, SurfaceView depth_stencil, SurfaceView multisample) {
    const bool multisampled = multisample.image().depth > 1 && !color.texture_level &&
                              same_shape(multisample.image(), color.image());
    color_ = std::move(color);
    depth_stencil_ = std::move(depth_stencil);
    multisample_ = multisampled ? std::move(multisample) : SurfaceView{};
    unresolved_ = true;
}

void Targets::replace_color(SurfaceView color) {
    set(std::move(color), depth_stencil_, multisample_);
}

void Targets::forget(const dw_surface* surface) {
    if (color_.surface == surface) replace_color({});
    if (depth_stencil_.surface == surface) depth_stencil_ = {};
}

gpu::Rect Targets::bounds() const {
    return (color_.image().empty() ? depth_stencil_ : color_).image().bounds();
}

gpu::Framebuffer Targets::begin_drawing() {
    unresolved_ = true;
    return {(multisample_.image().empty() ? color_ : multisample_).image(), depth_stencil_.image()};
}

void Targets::resolve() {
    if (unresolved_) gpu::resolve_samples(multisample_.image(), color_.image());
    unresolved_ = false;
}

}  // namespace k17::drawmill

using namespace k17;
using namespace k17::drawmill;

int32_t dw_context_setrendertargets(dw_context* context, const dw_surface* color,
                                    const dw_surface* depth, const dw_surface* multisample) {
    SurfaceView color_view = view_of(color);
    SurfaceView depth_view = view_of(depth, Samples::All);
    SurfaceView multisample_view = view_of(multisample, Samples::All);
    if (is_malformed(color, color_view) || is_malformed(depth, depth_view) ||
        is_malformed(multisample, multisample_view)) {
        // Drawing must not go on in targets that the caller has left behind.
        context->targets.set({}, {}, {});
        return DW_ERROR_INVALID;
    }
    context->targets.set(std::move(color_view), std::move(depth_view), std::move(multisample_view));
    return DW_OK;
}

int32_t dw_resolve(dw_context* context, int32_t) {
    context->targets.resolve();
    return DW_OK;
}

// Tiles are drawn in the target's own memory, so whatever is in them is preserved, asked for or
// not.
int32_t dw_context_activatetile(dw_context* context, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t, int32_t) {
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return DW_TILE_INVALID_VALUE;
    if (context->targets.bounds().empty()) return DW_TILE_INVALID_OPERATION;
    context->tile = gpu::Rect::at(x, y, width, height);
    return DW_TILE_OK;
}

void dw_context_endtiling(dw_context* context, int32_t, int32_t, uint32_t) {
    context->tile = gpu::kEverywhere;
    context->targets.resolve();
}

int32_t dw_surface_swap(dw_context* context, uint32_t mode, dw_surface* finished,
                        dw_surface* next) {
    const gpu::Image from = view_of(finished).image();
    const gpu::Image to = view_of(next).image();
    if (from.empty()) return DW_ERROR_INVALID;
    context->targets.resolve();
    if ((mode & ~DW_SWAP_PRESERVE) == DW_SWAP_FLIP && finished->claim_buffer) {
        finished->claim_buffer(context->id, finished->memory.gpuaddr);
    }
    if (to.data == from.data) return DW_OK;
    if (!same_shape(from, to)) return DW_ERROR_INVALID;
    if (mode & DW_SWAP_PRESERVE) gpu::copy_image(from, to);
    if (context->targets.draws_into(from)) context->targets.replace_color(view_of(next));
    return DW_OK;
}
