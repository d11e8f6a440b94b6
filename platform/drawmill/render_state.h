// Render state as a client sets it, and what it comes to for the GPU.
#pragma once

#include "drawmill.h"
#include "gpu/render_state.h"

namespace k17::drawmill {

struct ClientState {
    uint32_t enables =
        DW_ENABLE_DITHER | DW_ENABLE_VIEWPORT_TRANSFORM | DW_ENABLE_CLIP | DW_ENABLE_MULTISAMPLE;
    // Each value as if its switch were on. What follows from the members below is left out.
    gpu::RenderState values;
    dw_clip_convention convention = DW_CLIP_OPENGL;
    dw_orientation viewport_orientation = DW_ORIENTATION_WINDOW;
    dw_orientation scissor_orientation = DW_ORIENTATION_WINDOW;
    dw_winding front_winding = DW_WINDING_CCW;
    dw_cull cull = DW_CULL_BACK;

    gpu::Color clear_color{};
    float clear_depth = 1;
    uint8_t clear_stencil = 0;

    bool is_on(dw_enable bit) const { return enables & bit; }
    bool is_direct3d() const { return convention == DW_CLIP_DIRECT3D; }
    bool counts_from_last_row(dw_orientation orientation) const {
        return orientation == DW_ORIENTATION_WINDOW && !is_direct3d();
    }
};

// Where a draw or a clear goes. The GPU works in the viewport's orientation, so that programs see
// the client's own window coordinates.
struct DrawArea {
    gpu::Framebuffer framebuffer;
    gpu::Rect scissor;
};

DrawArea begin_drawing(dw_context& context);
gpu::RenderState effective_state(const ClientState& client, const gpu::Rect& scissor);

}  // namespace k17::drawmill
