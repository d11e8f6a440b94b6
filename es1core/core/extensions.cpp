// The profiling and inspection extensions, which es2core carries out.
#include "core/forward.h"

namespace k17::es1 {
namespace {

template <class... Parameters>
void forward_or_fail(const Es2Slot<void (*)(Parameters...)>& entry,
                     std::type_identity_t<Parameters>... arguments) {
    if (!current_context()) return;
    entry ? entry(arguments...) : es1_set_error(GL_INVALID_VALUE);
}

}  // namespace

K17_API void yglDrvAPI_glGetPerfMonitorGroupsTVX(GLint* numGroups, GLsizei groupsSize,
                                                 GLuint* groups) {
    forward_or_fail(gl2.glGetPerfMonitorGroupsTVX, numGroups, groupsSize, groups);
}

K17_API void yglDrvAPI_glGetPerfMonitorCountersTVX(GLuint group, GLint* numCounters,
                                                   GLint* maxActiveCounters, GLsizei counterSize,
                                                   GLuint* counters) {
    forward_or_fail(gl2.glGetPerfMonitorCountersTVX, group, numCounters, maxActiveCounters,
                    counterSize, counters);
}

K17_API void yglDrvAPI_glGetPerfMonitorGroupStringTVX(GLuint group, GLsizei bufSize,
                                                      GLsizei* length, GLchar* groupString) {
    forward_or_fail(gl2.glGetPerfMonitorGroupStringTVX, group, bufSize, length, groupString);
}

K17_API void yglDrvAPI_glGetPerfMonitorCounterStringTVX(GLuint group, GLuint counter,
                                                        GLsizei bufSize, GLsizei* length,
                                                        GLchar* counterString) {
    forward_or_fail(gl2.glGetPerfMonitorCounterStringTVX, group, counter, bufSize, length,
                    counterString);
}

K17_API void yglDrvAPI_glGetPerfMonitorCounterInfoTVX(GLuint group, GLuint counter, GLenum pname,
                                                      void* data) {
    forward_or_fail(gl2.glGetPerfMonitorCounterInfoTVX, group, counter, pname, data);
}

K17_API void yglDrvAPI_glGenPerfMonitorsTVX(GLsizei n, GLuint* monitors) {
    forward_or_fail(gl2.glGenPerfMonitorsTVX, n, monitors);
}

K17_API void yglDrvAPI_glDeletePerfMonitorsTVX(GLsizei n, const GLuint* monitors) {
    forward_or_fail(gl2.glDeletePerfMonitorsTVX, n, monitors);
}

K17_API void yglDrvAPI_glSelectPerfMonitorCountersTVX(GLuint monitor, GLboolean enable,
                                                      GLuint group, GLint numCounters,
                                                      const GLuint* counterList) {
    forward_or_fail(gl2.glSelectPerfMonitorCountersTVX, monitor, enable, group, numCounters,
                    counterList);
}

K17_API void yglDrvAPI_glBeginPerfMonitorTVX(GLuint monitor) {
    forward_or_fail(gl2.glBeginPerfMonitorTVX, monitor);
}

K17_API void yglDrvAPI_glEndPerfMonitorTVX(GLuint monitor) {
    forward_or_fail(gl2.glEndPerfMonitorTVX, monitor);
}

K17_API void yglDrvAPI_glGetPerfMonitorCounterDataTVX(GLuint monitor, GLenum pname,
                                                      GLsizei dataSize, GLuint* data,
                                                      GLint* bytesWritten) {
    forward_or_fail(gl2.glGetPerfMonitorCounterDataTVX, monitor, pname, dataSize, data,
                    bytesWritten);
}

K17_API void yglDrvAPI_glGetTexSubImageKYX(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                           GLint zoffset, GLsizei width, GLsizei height,
                                           GLsizei depth, GLenum format, GLenum type,
                                           void* pixels) {
    forward_or_fail(gl2.glGetTexSubImageKYX, target, level, xoffset, yoffset, zoffset, width,
                    height, depth, format, type, pixels);
}

K17_API void yglDrvAPI_glGetTexturesTVX(GLuint* textures, GLint maxTextures, GLint* numTextures) {
    forward(gl2.glGetTexturesTVX, textures, maxTextures, numTextures);
}

K17_API void yglDrvAPI_glGetBuffersTVX(GLuint* buffers, GLint maxBuffers, GLint* numBuffers) {
    forward(gl2.glGetBuffersTVX, buffers, maxBuffers, numBuffers);
}

K17_API void yglDrvAPI_glGetRenderbuffersTVX(GLuint* renderbuffers, GLint maxRenderbuffers,
                                             GLint* numRenderbuffers) {
    forward(gl2.glGetRenderbuffersTVX, renderbuffers, maxRenderbuffers, numRenderbuffers);
}

K17_API void yglDrvAPI_glGetFramebuffersTVX(GLuint* framebuffers, GLint maxFramebuffers,
                                            GLint* numFramebuffers) {
    forward(gl2.glGetFramebuffersTVX, framebuffers, maxFramebuffers, numFramebuffers);
}

K17_API void yglDrvAPI_glGetShadersTVX(GLuint* shaders, GLint maxShaders, GLint* numShaders) {
    forward(gl2.glGetShadersTVX, shaders, maxShaders, numShaders);
}

K17_API void yglDrvAPI_glGetProgramsTVX(GLuint* programs, GLint maxPrograms, GLint* numPrograms) {
    forward(gl2.glGetProgramsTVX, programs, maxPrograms, numPrograms);
}

K17_API GLboolean yglDrvAPI_glIsProgramBinaryTVX(GLuint program) {
    return forward(gl2.glIsProgramBinaryTVX, program);
}

K17_API void yglDrvAPI_glGetTexLevelParameterivTVX(GLuint texture, GLenum face, GLint level,
                                                   GLenum pname, GLint* params) {
    forward(gl2.glGetTexLevelParameterivTVX, texture, face, level, pname, params);
}

K17_API void yglDrvAPI_glTexObjectStateOverrideiTVX(GLenum target, GLenum pname, GLint param) {
    forward(gl2.glTexObjectStateOverrideiTVX, target, pname, param);
}

K17_API void yglDrvAPI_glGetBufferPointervKYX(GLenum target, void** params) {
    if (!current_context(params)) return;
    *params = nullptr;
    if (!is_one_of(target, GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER))
        return es1_set_error(GL_INVALID_ENUM);
    forward_or_fail(gl2.glGetBufferPointervKYX, target, params);
}

}  // namespace k17::es1
