// A context's generic vertex attributes, and what it remembers of the streams last attached.
#pragma once

#include <array>

#include "draw/buffer.h"

namespace k17::es2 {

// `offset` holds the pointer or buffer offset as the application gave it.
struct es2_vertex_attrib : dw_vertex_attrib {
    es2_buffer* buffer;  // the context's default array buffer for a client array
};

// The value of an attribute while its array is disabled. `data` points at `value`.
struct es2_vertex_constant : dw_vertex_attrib {
    std::array<float, 4> value;
};

// Masks have one bit per attribute index.
struct VertexState {
    uint32_t enabled = 0;
    OsVector<es2_vertex_attrib> arrays;
    OsVector<es2_vertex_constant> constants;
    OsVector<const dw_vertex_attrib*> stream_list;  // room for the records of one attach call

    // The attachment stands as long as none of these has moved on.
    bool streams_dirty = true;
    uint32_t streamed_enabled = 0;
    uint32_t streamed_link = 0;  // es2_program::link_serial
    uint32_t streamed_buffer_changes = 0;
    uint32_t attached = 0;  // the attributes that come straight from buffer objects

    // The element buffer whose vertex buffer the last indexed draw found current or filled, and
    // the share group's count of buffer changes then. A buffer freed meanwhile leaves its address
    // here, but one made at that address needs glBufferData, which is counted, before it can
    // serve a draw.
    const es2_buffer* checked_indices = nullptr;
    uint32_t checked_indices_changes = 0;
};

bool init_vertex_state(es2_context& ctx);
void set_array_source(es2_context& ctx, es2_vertex_attrib& array, es2_buffer& buffer,
                      uintptr_t offset);

// The bytes that one vertex occupies.
int32_t element_size(const dw_vertex_attrib& attrib);

}  // namespace k17::es2
