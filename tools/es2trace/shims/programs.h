// The shims of shaders, programs and uniforms, which also steer calls to replacement programs.
#pragma once

#include <functional>

#include "glshim/client_arrays.h"
#include "shims/traced_call.h"

namespace k17::trace::es2 {

void shader_source(const TracedCall& call, GLuint shader, GLsizei count,
                   const GLchar* const* strings, const GLint* lengths);
void shader_binary(const TracedCall& call, GLsizei n, const GLuint* shaders, GLenum format,
                   const void* binary, GLsizei length);
void compile_shader(const TracedCall& call, GLuint shader);
void bind_attrib_location(const TracedCall& call, GLuint program, GLuint index, const GLchar* name);
void link_program(const TracedCall& call, GLuint program);
void program_binary(const TracedCall& call, GLuint program, GLenum format, const void* binary,
                    GLint length);
void validate_program(const TracedCall& call, GLuint program);
void use_program(const TracedCall& call, GLuint program);

inline constexpr auto get_location = [](const auto& call, GLuint program, const GLchar* name) {
    const GLint location = call.forward(program, name);
    if (call.is_recorded()) {
        const Bytes text = gl::name_bytes(name);
        call.record(program, name, location, text.size, text);
    }
    return location;
};

// `form` tells vectors from scalars, or for a matrix whether it is transposed.
inline void ygl2ToolsLogUniformCall(const TracedCall& call, GLint location, GLint dimension,
                                    GLsizei count, GLboolean form, Bytes values) {
    if (call.is_recorded())
        call.record(ygl2ToolsCurrentProgram(), location, dimension, count, form, values);
}

// Calls set(location) with the application's program current, and then for its replacement if it
// has one. Pass a std::cref, which std::function holds without allocating.
void update_uniform(Ygl2ToolsProgramTable& table, GLint location,
                    const std::function<void(GLint)>& set);

void forward_uniform(const auto& call, GLint location, auto... arguments) {
    const auto set = [&](GLint at) { call.forward(at, arguments...); };
    update_uniform(call.tools.programTable, location, std::cref(set));
}

inline constexpr auto uniform = [](const auto& call, GLint location, auto... values) {
    const std::array words = {values...};
    ygl2ToolsLogUniformCall(call, location, words.size(), 1, GL_FALSE, bytes_of(words));
    forward_uniform(call, location, values...);
};

template <GLint kComponents>
inline constexpr auto uniform_vector =
    [](const auto& call, GLint location, GLsizei count, const auto* values) {
        ygl2ToolsLogUniformCall(call, location, kComponents, count, GL_TRUE,
                                gl::array_bytes(values, count, kComponents * sizeof *values));
        forward_uniform(call, location, count, values);
    };

template <GLint kOrder>
inline constexpr auto uniform_matrix = [](const auto& call, GLint location, GLsizei count,
                                          GLboolean transpose, const GLfloat* values) {
    ygl2ToolsLogUniformCall(call, location, kOrder, count, transpose,
                            gl::array_bytes(values, count, kOrder * kOrder * sizeof *values));
    forward_uniform(call, location, count, transpose, values);
};

}  // namespace k17::trace::es2
