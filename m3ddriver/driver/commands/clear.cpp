// Clears rectangles of the render target and the depth-stencil surface, through the scissor.
#include "commands/commands.h"
#include "resources/surface.h"

namespace k17::d3dm {
namespace {

void set_scissor(dw_context* backend, dw_orientation orientation, const d3dm_rect& rect) {
    dw_scissor(backend, orientation, rect.left, rect.top, rect.width(), rect.height());
}

uint32_t buffers_to_clear(const d3dm_context& context, uint32_t flags) {
    uint32_t mask = 0;
    if (flags & kClearColor) mask |= DW_CLEAR_COLOR;
    if (context.depth_stencil && (flags & kClearDepth)) mask |= DW_CLEAR_DEPTH;
    if (context.depth_stencil && (flags & kClearStencil)) mask |= DW_CLEAR_STENCIL;
    return mask;
}

void set_clear_state(const d3dm_context& context, const ClearRecord& record, uint32_t mask) {
    dw_context* backend = context.backend;
    dw_state_enables(backend, DW_ENABLE_ALPHA_TEST, 0);
    dw_state_enables(backend, DW_ENABLE_SCISSOR_TEST, 1);
    set_scissor(backend, DW_ORIENTATION_WINDOW, context.render_target->bounds());
    if (mask & DW_CLEAR_COLOR) {
        dw_clear_color(backend, color_to_float4(record.color).data());
        dw_color_mask(backend, 1, 1, 1, 1);
    }
    if (mask & DW_CLEAR_DEPTH) {
        dw_clear_depth(backend, record.depth);
        dw_depth_mask(backend, 1);
    }
    if (mask & DW_CLEAR_STENCIL) dw_clear_stencil(backend, static_cast<int32_t>(record.stencil));
}

void restore_draw_state(const d3dm_context& context, uint32_t mask) {
    dw_context* backend = context.backend;
    if (mask & DW_CLEAR_COLOR) send_color_write_mask(context);
    if (mask & DW_CLEAR_DEPTH) dw_depth_mask(backend, context.states.on(RenderState::DepthWrite));
    dw_state_enables(backend, DW_ENABLE_ALPHA_TEST, context.states.on(RenderState::AlphaTest));
    dw_state_enables(backend, DW_ENABLE_SCISSOR_TEST, 0);
    set_scissor(backend, DW_ORIENTATION_WINDOW, context.render_target->bounds());
}

}  // namespace

// Without rectangles nothing is cleared: the runtime names the viewport itself.
bool clear(d3dm_context& context, const ClearRecord& record, RectList rects) {
    if (!context.render_target) return false;
    const uint32_t mask = buffers_to_clear(context, record.flags);
    set_clear_state(context, record, mask);
    for (size_t i = 0; mask != 0 && i < rects.size(); ++i) {
        d3dm_rect rect = rects[i];
        if (mask & DW_CLEAR_COLOR) rect = context.render_target->clamp(rect);
        if (mask & (DW_CLEAR_DEPTH | DW_CLEAR_STENCIL)) rect = context.depth_stencil->clamp(rect);
        set_scissor(context.backend, DW_ORIENTATION_OFFSCREEN, rect);
        dw_primitive_clear(context.backend, mask);
    }
    restore_draw_state(context, mask);
    return true;
}

}  // namespace k17::d3dm
