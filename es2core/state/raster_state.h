// Sends the context's fixed-function state to the back end. Every push takes its values from the
// context, and does nothing while the driver is infinitely fast.
#pragma once

#include "core/context.h"

namespace k17::es2 {

// Calls a back end setter with the back end context, unless the driver is infinitely fast. A new
// context's defaults go out even then, as nothing would send them once the control is off.
template <class... Parameters, class... Arguments>
void send(const es2_context& ctx, void (*setter)(dw_context*, Parameters...),
          Arguments... arguments) {
    if (!ctx.infinitely_fast() || !ctx.defaults_sent) setter(ctx.backend, arguments...);
}

// ---- raster_state.cpp ----

// For a new context.
void push_default_state(es2_context& ctx);

// Stores the rectangle, limited to the largest viewport.
void set_viewport(es2_context& ctx, const Rect& viewport);
// The window's rows run the other way than a framebuffer object's. When the orientation has
// changed, this also resends the scissor box and the front face.
void push_viewport(es2_context& ctx);
void push_scissor(const es2_context& ctx);

// ---- blending.cpp ----

void push_blend_state(const es2_context& ctx);

// ---- fragment_state.cpp ----

void push_fragment_state(const es2_context& ctx);

// Notes what the targets offer, and turns off the writes and tests for buffers that are absent.
void es2_apply_write_masks(es2_context& ctx, const dw_surface* color, const dw_surface* depth);
void es2_apply_stencil_mask(const es2_context& ctx, dw_face face);

// ---- enables.cpp ----

// The dw_enable bit of a capability.
std::optional<uint32_t> enable_bit(GLenum capability);
void push_enable(const es2_context& ctx, uint32_t bit);
void push_all_enables(const es2_context& ctx);
void es2_set_enable(es2_context& ctx, GLenum capability, bool on);

}  // namespace k17::es2
