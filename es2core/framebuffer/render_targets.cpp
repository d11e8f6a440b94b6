// The surfaces that the current framebuffer draws into and reads from.
#include "framebuffer/render_targets.h"

#include "state/raster_state.h"
#include "state/tiling.h"

namespace k17::es2 {
namespace {

struct RenderTargets {
    dw_surface* color = nullptr;
    dw_surface* depth = nullptr;
    dw_surface* multisample = nullptr;
};

RenderTargets window_targets(es2_surface* surface) {
    if (!surface) return {};
    return {&surface->color[surface->current],
            surface->depth.format != DW_SURFACE_NONE ? &surface->depth : nullptr,
            &surface->multisample};
}

RenderTargets current_targets(const es2_context& ctx) {
    if (!ctx.draws_offscreen()) return window_targets(ctx.draw_surface);
    return {ctx.framebuffer->color.surface(), ctx.framebuffer->depth.surface()};
}

void mark_write_only(const es2_context& ctx, dw_surface& buffer) {
    if (ctx.write_only && !(buffer.flags & kSurfaceBufferPreserved))
        buffer.flags |= kSurfaceBufferWriteOnly;
    else
        buffer.flags &= ~kSurfaceBufferWriteOnly;
}

// A surface over a texture has the size of the base level.
SurfaceView view_of(const dw_surface* surface, GLint level) {
    if (!surface) return {};
    return {surface, std::max(1, surface->width >> level), std::max(1, surface->height >> level)};
}

}  // namespace

SurfaceView view_of(const es2_attachment& attachment) {
    return view_of(attachment.surface(), attachment.level);
}

ReadSurfaces es2_get_read_surface(const es2_context& ctx) {
    if (ctx.draws_offscreen())
        return {view_of(ctx.framebuffer->color), view_of(ctx.framebuffer->depth), false};
    const RenderTargets window = window_targets(ctx.draw_surface);
    return {view_of(window.color, 0), view_of(window.depth, 0), true};
}

int32_t draw_surface_height(const es2_context& ctx) {
    return ctx.draw_surface ? ctx.draw_surface->color[0].height : 0;
}

bool es2_update_render_targets(es2_context& ctx) {
    if (ctx.dying) return true;
    ctx.attachment_changes_seen = ctx.shared->attachment_changes.load(std::memory_order_relaxed);
    if (ctx.draws_offscreen()) remap_outdated_attachments(ctx);
    const RenderTargets targets = current_targets(ctx);
    if (targets.color) mark_write_only(ctx, *targets.color);
    const int32_t result =
        dw_context_setrendertargets(ctx.backend, targets.color, targets.depth, targets.multisample);
    es2_apply_write_masks(ctx, targets.color, targets.depth);
    push_viewport(ctx);
    return result >= 0;
}

void es2_resolve_render_target(es2_context& ctx) {
    if (ctx.tiling) end_tiling(ctx, kAllBufferBits);
    if (std::exchange(ctx.framebuffer->rendering_pending, false) && !ctx.dying)
        dw_resolve(ctx.backend, DW_RESOLVE_TARGET_CHANGE);
}

void mark_write_only_buffers(es2_context& ctx) {
    if (!ctx.draw_surface) return;
    for (es2_surface_buffer& buffer : ctx.draw_surface->color) mark_write_only(ctx, buffer);
}

}  // namespace k17::es2
