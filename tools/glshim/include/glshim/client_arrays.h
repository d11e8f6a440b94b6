// How much of the application's memory a record may copy. Nothing here trusts a count or a pointer.
#pragma once

#include <GLES2/gl2.h>

#include <optional>

#include "glshim/payload.h"

namespace k17::trace::gl {

// `count` elements of `element_bytes` each. Empty for a null array, or a negative or absurd count.
Bytes array_bytes(const void* array, int64_t count, uint32_t element_bytes);

// A name with its terminator; empty for null.
Bytes name_bytes(const char* name);

// The size of one index; 0 for a type that is no index type.
uint32_t index_size(GLenum type);

// The highest index + 1, and 1 for a count of 0 or less. It is 0 for an unknown type, for null and
// for the index 0xffffffff.
uint32_t index_range(GLsizei count, GLenum type, const void* indices);

struct VertexArray {
    const void* pointer;
    uint32_t stride;  // never 0 for "tightly packed": worked out
    uint32_t element_bytes;
};

// A record announces count x stride bytes, but an interleaved array may end with its last element.
// Write both pieces, in this order.
struct VertexData {
    uint32_t size() const { return elements.size + padding.size(); }

    Bytes elements;
    ZeroedBytes padding;
};

// Nothing for a null array, and for a range that is negative or overflows.
std::optional<VertexData> vertex_data(const VertexArray& array, int64_t first, int64_t count);

}  // namespace k17::trace::gl
