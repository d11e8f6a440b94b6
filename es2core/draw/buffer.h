// Buffer objects: a copy of the contents in process memory, mirrored lazily into the back end.
#pragma once

#include <atomic>

#include "core/name_table.h"
#include "drawmill.h"

namespace k17::es2 {

struct es2_buffer : es2_object_header {
    GLenum usage = GL_STATIC_DRAW;
    OsVector<uint8_t> contents;            // the client copy
    const uint8_t* filled_from = nullptr;  // the client copy that `vbo` last received
    dw_vbo* vbo = nullptr;

    // One for the named object, one for each attribute array that records it. Destroying the
    // object resets the arrays of the destroying context only; the others keep the storage alive.
    std::atomic<int32_t> holds = 1;
};

void hold_buffer(es2_buffer& buffer);
void drop_buffer(es2_context& ctx, es2_buffer& buffer);

// The back end's copy, brought up to date. Null when there is none or it cannot be filled.
dw_vbo* refresh_vbo(es2_context& ctx, es2_buffer& buffer);
// Allocates the back end buffer where it is missing, unless the settings ask to do without.
void allocate_vbo(es2_context& ctx, es2_buffer& buffer);

void destroy_buffer(es2_context& ctx, es2_object_header& object);
void release_buffer_bindings(es2_context& ctx);

}  // namespace k17::es2
