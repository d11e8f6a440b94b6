// Turns the attributes that a program reads into vertex buffers attached to the back end.
#pragma once

#include "program/program.h"

namespace k17::es2 {

// Attaches the buffer objects' own vertex buffers when they supply every attribute. Fails when no
// array is enabled, or an enabled one that the program reads has no data.
bool attach_buffer_streams(es2_context& ctx, const es2_program& program);

// After attach_buffer_streams: whether some attribute is a client array or a constant.
inline bool needs_per_draw_streams(const es2_context& ctx, const es2_program& program) {
    return ctx.vertices.attached != program.location_mask;
}

// Copies a range of vertices of every attribute; the draw then starts at vertex 0. Records its
// own errors.
bool attach_per_draw_streams(es2_context& ctx, const es2_program& program, uint32_t first,
                             uint64_t count);

}  // namespace k17::es2
