// Classifies a draw by its arrays, and records those in client memory.
#include "vertex_arrays.h"

#include "glshim/client_arrays.h"
#include "program_variables.h"

namespace k17::trace::es2 {
namespace {

GLint attribute_parameter(GLuint index, GLenum pname) {
    return parameter(ygl2DrvAPI_glGetVertexAttribiv, index, pname);
}

// All components of these share one word.
bool is_packed(GLenum type) {
    return type == GL_UNSIGNED_INT_10_10_10_2_OES || type == GL_INT_10_10_10_2_OES;
}

uint32_t ygl2ToolsTypeBytes(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT_OES:
        return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_FIXED:
        return 4;
    default:
        return is_packed(type) ? 4 : 0;
    }
}

GLint ygl2ToolsAttribLocation(Ygl2ToolsStateReader& reader, GLuint program, GLuint index) {
    return active_attribute(reader, program, index).location;
}

template <typename Visit>
void for_each_enabled_array(Ygl2ToolsStateReader& reader, Visit visit) {
    const GLuint program = ygl2ToolsCurrentProgram();
    const GLint attributes = program != 0 ? program_parameter(program, GL_ACTIVE_ATTRIBUTES) : 0;
    for (GLint i = 0; i < attributes; ++i) {
        const GLint location = ygl2ToolsAttribLocation(reader, program, i);
        if (location == kNoLocation) continue;
        if (const AttribArray array(location); array.enabled) visit(array);
    }
}

void ygl2ToolsLogAttribData(Ygl2ToolsInstance& tools, const AttribArray& array, int64_t first,
                            int64_t count, bool mixed) {
    const uint32_t component_bytes = ygl2ToolsTypeBytes(array.type);
    const uint32_t element_bytes = component_bytes * (is_packed(array.type) ? 1 : array.size);
    const uint32_t stride = array.stride != 0 ? array.stride : element_bytes;
    if (const auto data = gl::vertex_data({array.pointer, stride, element_bytes}, first, count))
        tools.write(kVertexData, array.location, array.size, array.type, array.normalized, stride,
                    data->size(), first, component_bytes, mixed, data->elements,
                    data->padding.bytes());
}

}  // namespace

AttribArray::AttribArray(GLuint index)
    : location(index),
      enabled(attribute_parameter(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED)),
      buffer(attribute_parameter(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)),
      size(attribute_parameter(index, GL_VERTEX_ATTRIB_ARRAY_SIZE)),
      type(attribute_parameter(index, GL_VERTEX_ATTRIB_ARRAY_TYPE)),
      stride(attribute_parameter(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE)),
      normalized(attribute_parameter(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED)) {
    ygl2DrvAPI_glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
}

DrawSources ygl2ToolsDrawCullTest(Ygl2ToolsStateReader& reader) {
    DrawSources sources;
    for_each_enabled_array(reader, [&](const AttribArray& array) {
        (array.buffer != 0 ? sources.uses_buffer : sources.uses_client) = true;
    });
    return sources;
}

void ygl2ToolsLogDrawArrays(Ygl2ToolsInstance& tools, int64_t first, int64_t count) {
    const DrawSources sources = ygl2ToolsDrawCullTest(tools.stateReader);
    if (!sources.uses_client) return;
    for_each_enabled_array(tools.stateReader, [&](const AttribArray& array) {
        if (array.buffer == 0)
            ygl2ToolsLogAttribData(tools, array, first, count, sources.uses_buffer);
    });
}

}  // namespace k17::trace::es2
