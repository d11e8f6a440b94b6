// Object queries over either driver's entries.
#include "glshim/driver_queries.h"

#include <algorithm>

#include "glshim/client_arrays.h"

namespace k17::trace::gl {

GLint DriverQueries::integer(GLenum pname) const {
    return static_cast<GLint>(Payload().query<GLint>(1, glGetIntegerv, pname)[0]);
}

GLuint DriverQueries::bound_buffer(GLenum target) const {
    if (target == GL_ARRAY_BUFFER) return integer(GL_ARRAY_BUFFER_BINDING);
    return target == GL_ELEMENT_ARRAY_BUFFER ? integer(GL_ELEMENT_ARRAY_BUFFER_BINDING) : 0;
}

GLuint DriverQueries::bound_texture(GLenum target) const {
    if (target == GL_TEXTURE_2D) return integer(GL_TEXTURE_BINDING_2D);
    return binding_target(target) == GL_TEXTURE_CUBE_MAP ? integer(GL_TEXTURE_BINDING_CUBE_MAP) : 0;
}

GLint DriverQueries::level_parameter(GLuint texture, GLenum face, GLint level, GLenum pname) const {
    GLint value = 0;
    glGetTexLevelParameterivTVX(texture, face, level, pname, &value);
    return value;
}

TextureLevel DriverQueries::texture_level(GLuint texture, GLenum face, GLint level) const {
    const auto get = [&](GLenum pname) { return level_parameter(texture, face, level, pname); };
    if (!get(GL_TEXTURE_IMAGE_VALID_TVX)) return {};  // the others would raise an error
    return {get(GL_TEXTURE_WIDTH_TVX),
            get(GL_TEXTURE_HEIGHT_TVX),
            get(GL_TEXTURE_DEPTH_TVX),
            static_cast<GLenum>(get(GL_TEXTURE_INTERNAL_FORMAT_TVX)),
            static_cast<GLenum>(get(GL_TEXTURE_FORMAT_TVX)),
            static_cast<GLenum>(get(GL_TEXTURE_TYPE_TVX))};
}

GLint DriverQueries::buffer_parameter(GLenum target, GLenum pname) const {
    GLint value = 0;
    glGetBufferParameteriv(target, pname, &value);
    return value;
}

Bytes DriverQueries::buffer_data(GLenum target) const {
    void* address = nullptr;
    glGetBufferPointervKYX(target, &address);
    return address ? array_bytes(address, buffer_parameter(target, GL_BUFFER_SIZE), 1) : Bytes{};
}

uint32_t DriverQueries::draw_index_range(GLsizei count, GLenum type, const void* indices) const {
    if (bound_buffer(GL_ELEMENT_ARRAY_BUFFER) == 0) return index_range(count, type, indices);
    const Bytes storage = buffer_data(GL_ELEMENT_ARRAY_BUFFER);
    const auto offset = reinterpret_cast<uintptr_t>(indices);
    const int64_t needed = int64_t{count} * index_size(type);
    if (!storage.data || offset > storage.size ||
        needed > static_cast<int64_t>(storage.size - offset))
        return 0;
    return index_range(count, type, static_cast<const uint8_t*>(storage.data) + offset);
}

void DriverQueries::add_renderbuffer_state(Payload& payload, GLenum target) const {
    for (const GLenum pname :
         {GL_RENDERBUFFER_WIDTH, GL_RENDERBUFFER_HEIGHT, GL_RENDERBUFFER_INTERNAL_FORMAT})
        payload.query<GLint>(1, glGetRenderbufferParameteriv, target, pname);
}

void DriverQueries::add_framebuffer_state(Payload& payload, GLenum target) const {
    for (const GLenum point : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
        const auto get = [&](GLenum pname) {
            GLint value = 0;
            glGetFramebufferAttachmentParameteriv(target, point, pname, &value);
            return value;
        };
        const GLint type = get(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE);
        payload.add(type, get(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME));
        if (type == GL_TEXTURE)
            payload.add(get(GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL),
                        get(GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE));
        else
            payload.add_zeros(2);
    }
    payload.add(glCheckFramebufferStatus(target));
}

std::span<const GLuint> list_objects(ListEntry list, Y3DToolsBuffer& scratch) {
    GLint count = 0;
    list(nullptr, 0, &count);
    const std::span<GLuint> names = zeroed_scratch<GLuint>(scratch, count);
    if (names.empty()) return {};
    // A context on another thread may have deleted some meanwhile.
    list(names.data(), count, &count);
    return names.first(std::min<size_t>(names.size(), count));
}

}  // namespace k17::trace::gl
