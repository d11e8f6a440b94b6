// The shims of names, uploads and vertex attributes. Tracking does not depend on a capture.
#pragma once

#include "glshim/client_arrays.h"
#include "records.h"
#include "shims/traced_call.h"

namespace k17::trace::es2 {

inline constexpr auto generate_names = [](const auto& call, GLsizei n, GLuint* names) {
    call.forward(n, names);
    call.record(n, names, gl::array_bytes(names, n, sizeof *names));
};

inline constexpr auto delete_names = [](const auto& call, GLsizei n, const GLuint* names) {
    call.record(n, names, gl::array_bytes(names, n, sizeof *names));
    call.forward(n, names);
};

inline constexpr auto change_texture = [](const auto& call, GLenum target, GLint level,
                                          auto... arguments) {
    record_and_forward(call, target, level, arguments...);
    if (!call.tools.liveLogging.trackTextures) return;
    const Reading reading(call.tools.stateReader);
    ygl2ToolsLogTextureChange(call.tools, level, target);
};

inline void track_buffer(Ygl2ToolsInstance& tools, GLenum target) {
    if (!tools.liveLogging.trackBuffers) return;
    const Reading reading(tools.stateReader);
    ygl2ToolsLogBufferChange(tools, target);
}

inline constexpr auto change_buffer = [](const auto& call, GLenum target, auto... arguments) {
    record_and_forward(call, target, arguments...);
    track_buffer(call.tools, target);
};

inline constexpr auto unmap_buffer = [](const auto& call, GLenum target) {
    const GLboolean result = record_and_forward(call, target);
    track_buffer(call.tools, target);
    return result;
};

// The record has room for four values, but every parameter has only one.
inline constexpr auto texture_parameters = [](const auto& call, GLenum target, GLenum pname,
                                              const auto* values) {
    call.record(target, pname, values, values ? to_word(*values) : 0, 0, 0, 0);
    call.forward(target, pname, values);
};

inline void ygl2ToolsLogVertexAttrib(const TracedCall& call, GLuint index, size_t components,
                                     const GLfloat* values) {
    GLfloat padded[4] = {};
    if (values) std::copy_n(values, components, padded);
    call.record(index, components, bytes_of(padded));
}

inline constexpr auto vertex_attrib = [](const auto& call, GLuint index, auto... values) {
    ygl2ToolsLogVertexAttrib(call, index, sizeof...(values), std::array{values...}.data());
    call.forward(index, values...);
};

template <size_t kComponents>
inline constexpr auto vertex_attrib_vector =
    [](const auto& call, GLuint index, const GLfloat* values) {
        ygl2ToolsLogVertexAttrib(call, index, kComponents, values);
        call.forward(index, values);
    };

inline constexpr auto vertex_attrib_pointer = [](const auto& call, auto... arguments) {
    if (call.is_recorded()) call.record(ygl2ToolsBoundBuffer(GL_ARRAY_BUFFER), arguments...);
    call.forward(arguments...);
};

// The records of these two put the size before the pointers.
inline constexpr auto monitor_groups = [](const auto& call, GLint* count, GLsizei size,
                                          GLuint* groups) {
    call.record(size, count, groups);
    call.forward(count, size, groups);
};

inline constexpr auto monitor_counters = [](const auto& call, GLuint group, GLint* count,
                                            GLint* max_active, GLsizei size, GLuint* counters) {
    call.record(group, size, count, max_active, counters);
    call.forward(group, count, max_active, size, counters);
};

}  // namespace k17::trace::es2
