// The entries that mean the same in ES 2.0. They work in no-op mode too.
#include "core/forward.h"

namespace k17::es1 {

K17_API void yglDrvAPI_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    forward(gl2.glClearColor, red, green, blue, alpha);
}

K17_API void yglDrvAPI_glClearDepthf(GLclampf depth) { forward(gl2.glClearDepthf, depth); }

K17_API void yglDrvAPI_glClear(GLbitfield mask) { forward(gl2.glClear, mask); }

K17_API void yglDrvAPI_glClearStencil(GLint s) { forward(gl2.glClearStencil, s); }

K17_API void yglDrvAPI_glColorMask(GLboolean red, GLboolean green, GLboolean blue,
                                   GLboolean alpha) {
    forward(gl2.glColorMask, red, green, blue, alpha);
}

K17_API void yglDrvAPI_glPolygonOffset(GLfloat factor, GLfloat units) {
    forward(gl2.glPolygonOffset, factor, units);
}

K17_API void yglDrvAPI_glCullFace(GLenum mode) { forward(gl2.glCullFace, mode); }

K17_API void yglDrvAPI_glFrontFace(GLenum mode) { forward(gl2.glFrontFace, mode); }

K17_API void yglDrvAPI_glDepthFunc(GLenum func) { forward(gl2.glDepthFunc, func); }

K17_API void yglDrvAPI_glDepthMask(GLboolean flag) { forward(gl2.glDepthMask, flag); }

K17_API void yglDrvAPI_glStencilFunc(GLenum func, GLint ref, GLuint mask) {
    forward(gl2.glStencilFunc, func, ref, mask);
}

K17_API void yglDrvAPI_glStencilMask(GLuint mask) { forward(gl2.glStencilMask, mask); }

K17_API void yglDrvAPI_glStencilOp(GLenum sfail, GLenum dpfail, GLenum dppass) {
    forward(gl2.glStencilOp, sfail, dpfail, dppass);
}

K17_API void yglDrvAPI_glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    forward(gl2.glScissor, x, y, width, height);
}

K17_API void yglDrvAPI_glSampleCoverage(GLclampf value, GLboolean invert) {
    forward(gl2.glSampleCoverage, value, invert);
}

K17_API void yglDrvAPI_glBlendFunc(GLenum sfactor, GLenum dfactor) {
    forward(gl2.glBlendFunc, sfactor, dfactor);
}

K17_API void yglDrvAPI_glBlendFuncSeparateOES(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                              GLenum dstAlpha) {
    forward(gl2.glBlendFuncSeparate, srcRGB, dstRGB, srcAlpha, dstAlpha);
}

K17_API void yglDrvAPI_glBlendEquationOES(GLenum mode) { forward(gl2.glBlendEquation, mode); }

K17_API void yglDrvAPI_glBlendEquationSeparateOES(GLenum modeRGB, GLenum modeAlpha) {
    forward(gl2.glBlendEquationSeparate, modeRGB, modeAlpha);
}

K17_API void yglDrvAPI_glGenBuffers(GLsizei n, GLuint* buffers) {
    forward(gl2.glGenBuffers, n, buffers);
}

K17_API GLboolean yglDrvAPI_glIsBuffer(GLuint buffer) { return forward(gl2.glIsBuffer, buffer); }

K17_API void yglDrvAPI_glBufferData(GLenum target, GLsizeiptr size, const void* data,
                                    GLenum usage) {
    forward(gl2.glBufferData, target, size, data, usage);
}

K17_API void yglDrvAPI_glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                       const void* data) {
    forward(gl2.glBufferSubData, target, offset, size, data);
}

K17_API void yglDrvAPI_glGetBufferParameteriv(GLenum target, GLenum pname, GLint* params) {
    forward(gl2.glGetBufferParameteriv, target, pname, params);
}

K17_API void yglDrvAPI_glGenTextures(GLsizei n, GLuint* textures) {
    forward(gl2.glGenTextures, n, textures);
}

K17_API GLboolean yglDrvAPI_glIsTexture(GLuint texture) {
    return forward(gl2.glIsTexture, texture);
}

K17_API void yglDrvAPI_glCompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset,
                                                 GLint yoffset, GLsizei width, GLsizei height,
                                                 GLenum format, GLsizei imageSize,
                                                 const void* data) {
    forward(gl2.glCompressedTexSubImage2D, target, level, xoffset, yoffset, width, height, format,
            imageSize, data);
}

K17_API void yglDrvAPI_glPixelStorei(GLenum pname, GLint param) {
    forward(gl2.glPixelStorei, pname, param);
}

K17_API void yglDrvAPI_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                    GLenum type, void* pixels) {
    forward(gl2.glReadPixels, x, y, width, height, format, type, pixels);
}

K17_API void yglDrvAPI_glFinish() { forward(gl2.glFinish); }

K17_API void yglDrvAPI_glFlush() { forward(gl2.glFlush); }

K17_API void yglDrvAPI_glLogicOp(GLenum opcode) { forward(gl2.glLogicOpTVX, opcode); }

K17_API void yglDrvAPI_glClearColorx(GLclampx red, GLclampx green, GLclampx blue, GLclampx alpha) {
    forward(gl2.glClearColor, from_fixed(red), from_fixed(green), from_fixed(blue),
            from_fixed(alpha));
}

K17_API void yglDrvAPI_glClearDepthx(GLclampx depth) { yglDrvAPI_glClearDepthf(from_fixed(depth)); }

K17_API void yglDrvAPI_glPolygonOffsetx(GLfixed factor, GLfixed units) {
    yglDrvAPI_glPolygonOffset(from_fixed(factor), from_fixed(units));
}

K17_API void yglDrvAPI_glSampleCoveragex(GLclampx value, GLboolean invert) {
    yglDrvAPI_glSampleCoverage(from_fixed(value), invert);
}

K17_API GLboolean yglDrvAPI_glIsRenderbufferOES(GLuint renderbuffer) {
    return forward(gl2.glIsRenderbuffer, renderbuffer);
}

K17_API void yglDrvAPI_glBindRenderbufferOES(GLenum target, GLuint renderbuffer) {
    forward(gl2.glBindRenderbuffer, target, renderbuffer);
}

K17_API void yglDrvAPI_glDeleteRenderbuffersOES(GLsizei n, const GLuint* renderbuffers) {
    forward(gl2.glDeleteRenderbuffers, n, renderbuffers);
}

K17_API void yglDrvAPI_glGenRenderbuffersOES(GLsizei n, GLuint* renderbuffers) {
    forward(gl2.glGenRenderbuffers, n, renderbuffers);
}

K17_API void yglDrvAPI_glRenderbufferStorageOES(GLenum target, GLenum internalformat, GLsizei width,
                                                GLsizei height) {
    forward(gl2.glRenderbufferStorage, target, internalformat, width, height);
}

K17_API void yglDrvAPI_glGetRenderbufferParameterivOES(GLenum target, GLenum pname, GLint* params) {
    forward(gl2.glGetRenderbufferParameteriv, target, pname, params);
}

K17_API GLboolean yglDrvAPI_glIsFramebufferOES(GLuint framebuffer) {
    return forward(gl2.glIsFramebuffer, framebuffer);
}

K17_API void yglDrvAPI_glBindFramebufferOES(GLenum target, GLuint framebuffer) {
    forward(gl2.glBindFramebuffer, target, framebuffer);
}

K17_API void yglDrvAPI_glDeleteFramebuffersOES(GLsizei n, const GLuint* framebuffers) {
    forward(gl2.glDeleteFramebuffers, n, framebuffers);
}

K17_API void yglDrvAPI_glGenFramebuffersOES(GLsizei n, GLuint* framebuffers) {
    forward(gl2.glGenFramebuffers, n, framebuffers);
}

K17_API void yglDrvAPI_glFramebufferRenderbufferOES(GLenum target, GLenum attachment,
                                                    GLenum renderbuffertarget,
                                                    GLuint renderbuffer) {
    forward(gl2.glFramebufferRenderbuffer, target, attachment, renderbuffertarget, renderbuffer);
}

K17_API void yglDrvAPI_glFramebufferTexture2DOES(GLenum target, GLenum attachment, GLenum textarget,
                                                 GLuint texture, GLint level) {
    forward(gl2.glFramebufferTexture2D, target, attachment, textarget, texture, level);
}

K17_API void yglDrvAPI_glGetFramebufferAttachmentParameterivOES(GLenum target, GLenum attachment,
                                                                GLenum pname, GLint* params) {
    forward(gl2.glGetFramebufferAttachmentParameteriv, target, attachment, pname, params);
}

K17_API void yglDrvAPI_glGenerateMipmapOES(GLenum target) { forward(gl2.glGenerateMipmap, target); }

K17_API void yglDrvAPI_glFramebufferTexture3DOES(GLenum target, GLenum attachment, GLenum textarget,
                                                 GLuint texture, GLint level, GLint zoffset) {
    forward(gl2.glFramebufferTexture3DOES, target, attachment, textarget, texture, level, zoffset);
}

K17_API GLenum yglDrvAPI_glCheckFramebufferStatusOES(GLenum target) {
    if (!current_context() || !gl2.glCheckFramebufferStatus) return GL_FRAMEBUFFER_UNSUPPORTED_OES;
    return gl2.glCheckFramebufferStatus(target);
}

}  // namespace k17::es1
