// The render targets that follow from the current framebuffer: the surfaces that draws go into
// and reads come from.
#pragma once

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
void refresh_render_targets(es2_context& ctx);
// Completes the rendering into the current targets, before they change.
void es2_resolve_render_target(es2_context& ctx);
// Brings the write-only marks of the draw surface's colour buffers up to date.
void mark_write_only_buffers(es2_context& ctx);

}  // namespace k17::es2
