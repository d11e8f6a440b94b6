// The render targets that follow from the current framebuffer: the surfaces that draws go into
// and reads come from.
#pragma once

#include "core/context.h"
#include "framebuffer/framebuffer.h"

namespace k17::es2 {

struct SurfaceView {
    const dw_surface* surface = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

struct ReadSurfaces {
    SurfaceView color;
    SurfaceView depth;
    bool is_window = false;
};

SurfaceView view_of(const es2_attachment& attachment);
// Without a framebuffer object these are the buffers of the draw surface, not the read surface.
ReadSurfaces es2_get_read_surface(const es2_context& ctx);
int32_t draw_surface_height(const es2_context& ctx);

// Tells the back end where to draw, and resends the state that depends on it.
bool es2_update_render_targets(es2_context& ctx);
// For draws and clears: a sharing context may have freed the memory behind the targets last sent.
// Inline, so that a draw into the window, or into a framebuffer that no context has changed,
// pays only these tests.
inline void refresh_render_targets(es2_context& ctx) {
    const uint32_t changes = ctx.shared->attachment_changes.load(std::memory_order_relaxed);
    if (ctx.draws_offscreen() &&
        (ctx.bypass.attachment_changes || changes != ctx.attachment_changes_seen)) [[unlikely]]
        es2_update_render_targets(ctx);
}

// The status of the current framebuffer, worked out again only after its attachments changed.
// Inline, so that a draw that finds it standing pays one test.
inline GLenum es2_check_framebuffer(es2_context& ctx) {
    const es2_framebuffer& framebuffer = *ctx.framebuffer;
    // A framebuffer that never had an attachment keeps status 0, even without the shortcut. The
    // change mark is tested first.
    if (framebuffer.recheck || (ctx.bypass.framebuffer_status && framebuffer.status != 0))
        [[unlikely]]
        return recheck_framebuffer(ctx);
    return framebuffer.status;
}
// Completes the rendering into the current targets, before they change.
void es2_resolve_render_target(es2_context& ctx);
// Brings the write-only marks of the draw surface's colour buffers up to date.
void mark_write_only_buffers(es2_context& ctx);

}  // namespace k17::es2
