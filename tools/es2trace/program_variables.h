// A program's active attributes and uniforms. Names and values lie in the reader's scratch buffers,
// and last until the next call for one of their kind.
#pragma once

#include "driver.h"

namespace k17::trace::es2 {

struct Variable {
    const char* name = "";
    GLint size = 0;  // of its array
    GLenum type = GL_NONE;
    GLint location = kNoLocation;
};

Variable active_attribute(Ygl2ToolsStateReader& reader, GLuint program, GLuint index);
Variable active_uniform(Ygl2ToolsStateReader& reader, GLuint program, GLuint index);

// The location in `program` of an element of a uniform, which may be another program's.
GLint element_location(Ygl2ToolsStateReader& reader, GLuint program, const Variable& uniform,
                       GLint element);

struct UniformShape {
    GLenum type;
    GLenum base_type;  // GL_FLOAT, GL_INT or GL_BOOL
    GLint components;  // of a column
    GLint columns;
};

// Null for a type without a shape.
const UniformShape* ygl2ToolsUniformTypeInfo(GLenum type);

// Floats or integers, element after element; 0 for an element without a location. Empty for a
// uniform without a location or a shape.
Bytes ygl2ToolsReadUniform(Ygl2ToolsStateReader& reader, GLuint program, const Variable& uniform);

}  // namespace k17::trace::es2
