// Turns the attributes that a program reads into vertex buffers attached to the back end.
#pragma once

#include "program/program.h"

namespace k17::es2 {

// What a draw's vertices come from.
enum class Streams {
    Refused,  // no array is enabled, or an enabled one that the program reads has no data
    Buffers,  // the buffer objects' own vertex buffers are attached
    PerDraw,  // some attribute is a client array or a constant: copy them all for the draw
};

// attach_buffer_streams without the shortcut: streams every attribute again.
Streams attach_changed_streams(es2_context& ctx, const es2_program& program);

// Attaches the buffer objects' own vertex buffers when they supply every attribute.
//
// The attachment of the last draw stands while no buffer's contents, no array, no enable and not
// the program's link have changed since, and it was whole (a per-draw copy marks the streams
// dirty). Inline, so that the draw that finds it standing pays only these tests.
inline Streams attach_buffer_streams(es2_context& ctx, const es2_program& program) {
    const VertexState& state = ctx.vertices;
    if (!ctx.bypass.unchanged_streams && state.enabled != 0 && !state.streams_dirty &&
        state.streamed_enabled == state.enabled && state.streamed_link == program.link_serial &&
        state.streamed_buffer_changes == ctx.shared->buffer_changes.load(std::memory_order_relaxed))
        return Streams::Buffers;
    return attach_changed_streams(ctx, program);
}

// Copies a range of vertices of every attribute; the draw then starts at vertex 0. Records its
// own errors.
bool attach_per_draw_streams(es2_context& ctx, const es2_program& program, uint32_t first,
                             uint64_t count);

}  // namespace k17::es2
