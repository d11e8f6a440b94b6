// The vertex arrays as the driver has them, and the records of what a draw reads from them.
#pragma once

#include "instance.h"

namespace k17::trace::es1 {

// All zero for a texture unit that the driver does not have.
struct ArrayState {
    GLuint buffer;
    bool enabled;
    GLint size;
    GLenum type;
    GLsizei stride;
    const void* pointer;  // kept whole: a record has room for its low half only
};

// `group` is one of the seven array groups. `unit` matters only for texture coordinates.
ArrayState query_array(StateGroup group, uint32_t unit);

// Whether an enabled array, or with `with_indices` the indices, come from a buffer object.
bool yglToolsDrawUsesBuffers(bool with_indices);

// A record for each enabled array in client memory. A negative range gets none.
void log_array_data(const YglToolsInstance& tools, int64_t first, int64_t count);
// The same for the vertices up to the highest index, then indices that lie in client memory.
void log_indexed_data(const YglToolsInstance& tools, GLsizei count, GLenum type,
                      const void* indices);

}  // namespace k17::trace::es1
