// The state records of objects, and the dumps of whole classes. The driver lists the objects, so
// the tools keep no list of their own.
#include "records.h"

namespace k17::trace::es2 {
namespace {

using gl::Payload;

GLint base_level_parameter(GLuint texture, GLenum pname) {
    return kDriver.level_parameter(texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, pname);
}

// A texture of which the driver tells nothing gets no record.
void ygl2ToolsLogTextureState(Ygl2ToolsInstance& tools, GLuint texture) {
    const auto [target, levels] = ygl2ToolsTextureInfo(texture);
    if (target == GL_NONE) return;
    const gl::ScopedBinding binding = bind_texture(target, texture);
    const gl::TextureLevel base = kDriver.texture_level(texture, 0, 0);

    Payload state;
    state.add(texture, target, base.width, base.height, base.depth, base.internal_format,
              base.format, base.type);
    for (const GLenum pname : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R_OES,
                               GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER})
        state.query<GLint>(1, ygl2DrvAPI_glGetTexParameteriv, target, pname);
    state.add_zeros(5).add(levels);  // the zeros are what only ES 1.1 has
    state.query<GLint>(1, ygl2DrvAPI_glGetTexParameteriv, target, GL_TEXTURE_MAX_ANISOTROPY_EXT);
    tools.write(kTextureState, state.bytes(), kValid);
}

void ygl2ToolsLogBufferState(Ygl2ToolsInstance& tools, GLuint buffer) {
    const gl::ScopedBinding binding = bind_array_buffer(buffer);
    const auto get = [](GLenum pname) { return kDriver.buffer_parameter(GL_ARRAY_BUFFER, pname); };
    tools.write(kBufferState, buffer, GL_ARRAY_BUFFER, get(GL_BUFFER_SIZE), get(GL_BUFFER_USAGE),
                get(GL_BUFFER_ACCESS_OES), get(GL_BUFFER_MAPPED_OES), kValid);
}

void ygl2ToolsLogRenderbufferState(Ygl2ToolsInstance& tools, GLuint renderbuffer) {
    const gl::ScopedBinding binding = bind_renderbuffer(renderbuffer);
    Payload state;
    kDriver.add_renderbuffer_state(state, GL_RENDERBUFFER);
    tools.write(kRenderbufferState, renderbuffer, state.bytes(), kValid);
}

void ygl2ToolsLogFramebufferState(Ygl2ToolsInstance& tools, GLuint framebuffer) {
    const gl::ScopedBinding binding = bind_framebuffer(framebuffer);
    Payload state;
    kDriver.add_framebuffer_state(state, GL_FRAMEBUFFER);
    tools.write(kFramebufferState, framebuffer, state.bytes());
}

struct ObjectClass {
    uint32_t id;
    gl::ListEntry list;
    ObjectWriter write_state;
    ObjectWriter write_data;
};

constexpr ObjectClass kClasses[] = {
    {kTextureState, ygl2DrvAPI_glGetTexturesTVX, ygl2ToolsLogTextureState,
     ygl2ToolsLogTextureImages},
    {kBufferState, ygl2DrvAPI_glGetBuffersTVX, ygl2ToolsLogBufferState, ygl2ToolsLogBufferData},
    {kRenderbufferState, ygl2DrvAPI_glGetRenderbuffersTVX, ygl2ToolsLogRenderbufferState,
     ygl2ToolsLogRenderbufferImage},
    {kFramebufferState, ygl2DrvAPI_glGetFramebuffersTVX, ygl2ToolsLogFramebufferState, nullptr},
    {kShaderState, ygl2DrvAPI_glGetShadersTVX, ygl2ToolsLogShaderState, ygl2ToolsLogShaderSource},
    {kProgramState, ygl2DrvAPI_glGetProgramsTVX, ygl2ToolsLogProgramState,
     ygl2ToolsDumpProgramObject},
};

const ObjectClass& find_class(uint32_t id) {
    return *std::ranges::find(kClasses, id, &ObjectClass::id);
}

}  // namespace

std::span<const GLuint> ygl2ToolsListObjects(Ygl2ToolsStateReader& reader, uint32_t object_class) {
    return gl::list_objects(find_class(object_class).list, reader.object_names);
}

// The PC may name anything, and binding a name that is no object yet would create one.
bool ygl2ToolsObjectIsValid(uint32_t object_class, GLuint name) {
    if (object_class == kTextureState)
        return base_level_parameter(name, GL_TEXTURE_OBJECT_VALID_TVX);
    if (object_class == kRenderbufferState) return ygl2DrvAPI_glIsRenderbuffer(name);
    if (object_class == kProgramState) return ygl2DrvAPI_glIsProgram(name);
    if (object_class != kBufferState) return true;
    if (!ygl2DrvAPI_glIsBuffer(name)) return false;
    const gl::ScopedBinding binding = bind_array_buffer(name);
    return kDriver.buffer_data(GL_ARRAY_BUFFER).data != nullptr;
}

void ygl2ToolsLogObjectClass(Ygl2ToolsInstance& tools, uint32_t object_class, bool states,
                             bool data) {
    const ObjectClass& row = find_class(object_class);
    for (const GLuint name : ygl2ToolsListObjects(tools.stateReader, object_class)) {
        if (states) row.write_state(tools, name);
        if (data && row.write_data) row.write_data(tools, name);
    }
}

TextureInfo ygl2ToolsTextureInfo(GLuint texture) {
    const GLenum target = base_level_parameter(texture, GL_TEXTURE_TARGET_TVX);
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_CUBE_MAP) return {};
    return {target, base_level_parameter(texture, GL_TEXTURE_NUM_LEVELS_TVX)};
}

void ygl2ToolsLogShaderState(Ygl2ToolsInstance& tools, GLuint shader) {
    tools.write(kShaderState, shader, 0, shader_parameter(shader, GL_SHADER_TYPE),
                shader_parameter(shader, GL_DELETE_STATUS),
                shader_parameter(shader, GL_COMPILE_STATUS), kValid);
}

void ygl2ToolsLogTextureChange(Ygl2ToolsInstance& tools, GLint level, GLenum target) {
    const GLuint texture = ygl2ToolsBoundTexture(target);
    ygl2ToolsLogTextureState(tools, texture);
    ygl2ToolsLogTextureImage(tools, texture, level, target);
}

void ygl2ToolsLogBufferChange(Ygl2ToolsInstance& tools, GLenum target) {
    const GLuint buffer = ygl2ToolsBoundBuffer(target);
    // A deleted buffer lives on while it is bound, but binding its name would create another.
    if (buffer != 0 && !ygl2DrvAPI_glIsBuffer(buffer)) return;
    ygl2ToolsLogBufferState(tools, buffer);
    ygl2ToolsLogBufferData(tools, buffer);
}

}  // namespace k17::trace::es2
