// The state, object and data records. All of them put back the bindings that they change. Callers
// hold a Reading, since these use the scratch buffers and make queries that may be refused.
#pragma once

#include "instance.h"

namespace k17::trace::es2 {

using ObjectWriter = void (*)(Ygl2ToolsInstance& tools, GLuint name);

inline constexpr uint32_t kValid = 1;  // closes most state records

// The whole state of the current context.
void ygl2ToolsDumpStateGroups(Ygl2ToolsInstance& tools);

// A class of objects goes by the id of its state record. The names last until the next listing.
std::span<const GLuint> ygl2ToolsListObjects(Ygl2ToolsStateReader& reader, uint32_t object_class);
// Whether the object has contents to read.
bool ygl2ToolsObjectIsValid(uint32_t object_class, GLuint name);
void ygl2ToolsLogObjectClass(Ygl2ToolsInstance& tools, uint32_t object_class, bool states,
                             bool data);

struct TextureInfo {
    GLenum target;  // GL_NONE unless it is a 2D texture or a cube map with a base image
    GLint levels;
};
TextureInfo ygl2ToolsTextureInfo(GLuint texture);

void ygl2ToolsLogShaderState(Ygl2ToolsInstance& tools, GLuint shader);
// The program's record, then one for each attribute and each uniform.
void ygl2ToolsLogProgramState(Ygl2ToolsInstance& tools, GLuint program);

// State and contents of the object that is bound to `target`.
void ygl2ToolsLogTextureChange(Ygl2ToolsInstance& tools, GLint level, GLenum target);
void ygl2ToolsLogBufferChange(Ygl2ToolsInstance& tools, GLenum target);

// Contents. An object without any gets no record.
void ygl2ToolsLogTextureImages(Ygl2ToolsInstance& tools, GLuint texture);
// GL_TEXTURE_CUBE_MAP stands for all six faces.
void ygl2ToolsLogTextureImage(Ygl2ToolsInstance& tools, GLuint texture, GLint level, GLenum target);
void ygl2ToolsLogRenderbufferImage(Ygl2ToolsInstance& tools, GLuint renderbuffer);
void ygl2ToolsLogBufferData(Ygl2ToolsInstance& tools, GLuint buffer);
void ygl2ToolsLogShaderSource(Ygl2ToolsInstance& tools, GLuint shader);
void ygl2ToolsDumpProgramObject(Ygl2ToolsInstance& tools, GLuint program);

}  // namespace k17::trace::es2
