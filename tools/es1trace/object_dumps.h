// The records that describe textures, buffers, renderbuffers and framebuffers. They leave the
// application's bindings and its pending error as they were.
#pragma once

#include "instance.h"

namespace k17::trace::es1 {

// Each describes the object that is bound to `target`.
void yglToolsDumpTexture(const YglToolsInstance& tools, GLenum target);
void yglToolsDumpTextureImage(const YglToolsInstance& tools, GLenum target, GLint level);
void yglToolsDumpBuffer(const YglToolsInstance& tools, GLenum target);
void yglToolsDumpBufferData(const YglToolsInstance& tools, GLenum target);
void yglToolsDumpRenderbuffer(const YglToolsInstance& tools, GLenum target);
void yglToolsDumpFramebuffer(const YglToolsInstance& tools, GLenum target);

// A generated name has no object until it is bound, so there is nothing to ask the driver.
void dump_new_texture(const YglToolsInstance& tools, GLuint name);
void dump_new_buffer(const YglToolsInstance& tools, GLuint name);
void dump_new_renderbuffer(const YglToolsInstance& tools, GLuint name);
void dump_new_framebuffer(const YglToolsInstance& tools, GLuint name);

// For the last two, name 0 stands for the bound object.
void yglToolsDumpTextureDeleted(const YglToolsInstance& tools, GLuint name);
void yglToolsDumpBufferDeleted(const YglToolsInstance& tools, GLuint name);
void yglToolsDumpRenderbufferDeleted(const YglToolsInstance& tools, GLuint name);
void yglToolsDumpFramebufferDeleted(const YglToolsInstance& tools, GLuint name);

// The records that the live logging settings ask for, of every object of the kind.
void yglToolsDumpAllTextures(const YglToolsInstance& tools);
void yglToolsDumpAllBuffers(const YglToolsInstance& tools);
void yglToolsDumpAllRenderbuffers(const YglToolsInstance& tools);
void yglToolsDumpAllFramebuffers(const YglToolsInstance& tools);

}  // namespace k17::trace::es1
