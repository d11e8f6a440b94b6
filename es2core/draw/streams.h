// Turns the attributes that a program reads into vertex buffers attached to the back end.
#pragma once

#include "program/program.h"

namespace k17::es2 {

// attach_buffer_streams without the shortcut: streams every attribute again.
bool attach_changed_streams(es2_context& ctx, const es2_program& program);

// Attaches the buffer objects' own vertex buffers when they supply every attribute. Fails when no
// array is enabled, or an enabled one that the program reads has no data.
//
// The attachment of the last draw stands while no buffer's contents, no array, no enable and not
// the program's link have changed since. Inline, so that the draw that finds it standing pays
// only these tests.
inline bool attach_buffer_streams(es2_context& ctx, const es2_program& program) {
    const VertexState& state = ctx.vertices;
    if (!ctx.bypass.unchanged_streams && state.enabled != 0 && !state.streams_dirty &&
        state.streamed_enabled == state.enabled && state.streamed_link == program.link_serial &&
        state.streamed_buffer_changes == ctx.shared->buffer_changes.load(std::memory_order_relaxed))
        return true;
    return attach_changed_streams(ctx, program);
}

// After attach_buffer_streams: whether some attribute is a client array or a constant.
inline bool needs_per_draw_streams(const es2_context& ctx, const es2_program& program) {
    return ctx.vertices.attached != program.location_mask;
}

// Copies a range of vertices of every attribute; the draw then starts at vertex 0. Records its
// own errors.
bool attach_per_draw_streams(es2_context& ctx, const es2_program& program, uint32_t first,
                             uint64_t count);

}  // namespace k17::es2
