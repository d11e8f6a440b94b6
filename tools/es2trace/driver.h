// How the tools reach es2core: through its untraced entries, and without leaving errors behind.
#pragma once

#include <mutex>

#include "glshim/driver_queries.h"
#include "k17/es2_api.h"

namespace k17::trace::es2 {

inline constexpr gl::DriverQueries kDriver = {
    .glGetIntegerv = ygl2DrvAPI_glGetIntegerv,
    .glGetBufferParameteriv = ygl2DrvAPI_glGetBufferParameteriv,
    .glGetBufferPointervKYX = ygl2DrvAPI_glGetBufferPointervKYX,
    .glGetTexParameteriv = ygl2DrvAPI_glGetTexParameteriv,
    .glGetTexLevelParameterivTVX = ygl2DrvAPI_glGetTexLevelParameterivTVX,
    .glTexObjectStateOverrideiTVX = ygl2DrvAPI_glTexObjectStateOverrideiTVX,
    .glGetRenderbufferParameteriv = ygl2DrvAPI_glGetRenderbufferParameteriv,
    .glGetFramebufferAttachmentParameteriv = ygl2DrvAPI_glGetFramebufferAttachmentParameteriv,
    .glCheckFramebufferStatus = ygl2DrvAPI_glCheckFramebufferStatus,
};

inline constexpr GLint kNoLocation = -1;

// The hub ends frames whichever API is current. Without a context every string is empty.
inline bool has_context() { return *ygl2DrvAPI_glGetString(GL_VERSION) != 0; }

inline GLuint ygl2ToolsCurrentProgram() { return kDriver.integer(GL_CURRENT_PROGRAM); }
inline GLuint ygl2ToolsBoundBuffer(GLenum target) { return kDriver.bound_buffer(target); }
inline GLuint ygl2ToolsBoundTexture(GLenum target) { return kDriver.bound_texture(target); }

// One value of an object, through glGetProgramiv or its like; 0 when the driver refuses.
inline GLint parameter(void (*get)(GLuint, GLenum, GLint*), GLuint object, GLenum pname) {
    GLint value = 0;
    get(object, pname, &value);
    return value;
}

inline GLint program_parameter(GLuint program, GLenum pname) {
    return parameter(ygl2DrvAPI_glGetProgramiv, program, pname);
}

inline GLint shader_parameter(GLuint shader, GLenum pname) {
    return parameter(ygl2DrvAPI_glGetShaderiv, shader, pname);
}

// Some things can only be learnt by asking and being refused, such as that a texture is a 3D one.
// At the end of this scope the application finds the error that it had at its start.
class HiddenErrors {
public:
    HiddenErrors() = default;
    ~HiddenErrors() { ygl2ToolsExchangeError(pending_); }
    HiddenErrors(const HiddenErrors&) = delete;
    HiddenErrors& operator=(const HiddenErrors&) = delete;

private:
    GLenum pending_ = ygl2ToolsExchangeError(GL_NO_ERROR);
};

// The scratch buffers of the dumps, which allocate nothing once these have grown.
struct Ygl2ToolsStateReader {
    std::recursive_mutex mutex;
    Y3DToolsBuffer object_names;
    Y3DToolsBuffer variable_name;
    Y3DToolsBuffer element_name;
    Y3DToolsBuffer words;
};

// Holds the scratch buffers, and hides errors, for a scope.
class Reading {
public:
    explicit Reading(Ygl2ToolsStateReader& reader) : lock_(reader.mutex) {}

private:
    std::scoped_lock<std::recursive_mutex> lock_;
    HiddenErrors errors_;
};

inline gl::ScopedBinding bind_texture(GLenum target, GLuint texture) {
    return {ygl2DrvAPI_glBindTexture, target, ygl2ToolsBoundTexture(target), texture};
}

inline gl::ScopedBinding bind_array_buffer(GLuint buffer) {
    return {ygl2DrvAPI_glBindBuffer, GL_ARRAY_BUFFER, ygl2ToolsBoundBuffer(GL_ARRAY_BUFFER),
            buffer};
}

inline gl::ScopedBinding bind_renderbuffer(GLuint renderbuffer) {
    const GLuint bound = kDriver.integer(GL_RENDERBUFFER_BINDING);
    return {ygl2DrvAPI_glBindRenderbuffer, GL_RENDERBUFFER, bound, renderbuffer};
}

inline gl::ScopedBinding bind_framebuffer(GLuint framebuffer) {
    const GLuint bound = kDriver.integer(GL_FRAMEBUFFER_BINDING);
    return {ygl2DrvAPI_glBindFramebuffer, GL_FRAMEBUFFER, bound, framebuffer};
}

}  // namespace k17::trace::es2
