// The attribute arrays that a draw with the current program reads.
#pragma once

#include "instance.h"

namespace k17::trace::es2 {

// The driver's present state of one array.
struct AttribArray {
    explicit AttribArray(GLuint index);

    GLuint location;
    bool enabled;
    GLuint buffer;
    GLint size;
    GLenum type;
    GLint stride;
    bool normalized;
    void* pointer = nullptr;  // an offset when there is a buffer
};

// Where the enabled arrays of the active attributes lie.
struct DrawSources {
    bool uses_buffer = false;
    bool uses_client = false;
};

// The caller of either holds a Reading.
DrawSources ygl2ToolsDrawCullTest(Ygl2ToolsStateReader& reader);
// One vertex data record for each client array.
void ygl2ToolsLogDrawArrays(Ygl2ToolsInstance& tools, int64_t first, int64_t count);

}  // namespace k17::trace::es2
