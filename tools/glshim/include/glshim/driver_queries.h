// Questions about objects that ES 1.1 and ES 2.0 answer through entries of the same form.
#pragma once

#include <span>

#include "glshim/payload.h"
#include "glshim/pixel_formats.h"
#include "k17/trace_buffer.h"

namespace k17::trace::gl {

struct TextureLevel {
    GLint width;
    GLint height;
    GLint depth;
    GLenum internal_format;
    GLenum format;
    GLenum type;
};

// A shim fills this with its driver's untraced entries. Whatever the driver refuses reads as 0.
struct DriverQueries {
    GLint integer(GLenum pname) const;

    // 0 for a target that is none. A cube face stands for its cube map.
    GLuint bound_buffer(GLenum target) const;
    GLuint bound_texture(GLenum target) const;

    // `face` is ignored for a 2D texture; for a cube map 0 means the first face.
    GLint level_parameter(GLuint texture, GLenum face, GLint level, GLenum pname) const;
    TextureLevel texture_level(GLuint texture, GLenum face, GLint level) const;

    GLint buffer_parameter(GLenum target, GLenum pname) const;
    // The contents of the bound buffer; empty when it has none.
    Bytes buffer_data(GLenum target) const;

    // gl::index_range for a draw, whose `indices` are an offset while an element buffer is bound.
    // It is 0 when they do not all lie inside that buffer.
    uint32_t draw_index_range(GLsizei count, GLenum type, const void* indices) const;

    // Width, height and internal format of the bound renderbuffer.
    void add_renderbuffer_state(Payload& payload, GLenum target) const;
    // Type, name, level and face of the bound framebuffer's three attachments, then its status.
    void add_framebuffer_state(Payload& payload, GLenum target) const;

    void (*glGetIntegerv)(GLenum pname, GLint* values);
    void (*glGetBufferParameteriv)(GLenum target, GLenum pname, GLint* value);
    void (*glGetBufferPointervKYX)(GLenum target, void** address);
    void (*glGetTexParameteriv)(GLenum target, GLenum pname, GLint* values);
    void (*glGetTexLevelParameterivTVX)(GLuint texture, GLenum face, GLint level, GLenum pname,
                                        GLint* value);
    void (*glTexObjectStateOverrideiTVX)(GLenum target, GLenum pname, GLint value);
    void (*glGetRenderbufferParameteriv)(GLenum target, GLenum pname, GLint* value);
    void (*glGetFramebufferAttachmentParameteriv)(GLenum target, GLenum attachment, GLenum pname,
                                                  GLint* value);
    GLenum (*glCheckFramebufferStatus)(GLenum target);
};

// Empties the buffer and returns room for `count` zeroed values in it; none without memory.
template <typename T>
std::span<T> zeroed_scratch(Y3DToolsBuffer& buffer, int64_t count) {
    buffer.Reset();
    if (count <= 0 || count > INT32_MAX / int64_t{sizeof(T)}) return {};
    const auto size = static_cast<uint32_t>(count * sizeof(T));
    void* room = buffer.Lock(size);
    if (!room) return {};
    buffer.Unlock(size);
    return {static_cast<T*>(std::memset(room, 0, size)), static_cast<size_t>(count)};
}

// glGetTexturesTVX and its kin.
using ListEntry = void (*)(GLuint* names, GLint maximum, GLint* count);

// The names lie in `scratch`.
std::span<const GLuint> list_objects(ListEntry list, Y3DToolsBuffer& scratch);

// Binds an object for a scope, and then the one that was bound before.
class ScopedBinding {
public:
    using Bind = void (*)(GLenum target, GLuint name);

    ScopedBinding(Bind bind, GLenum target, GLuint previous, GLuint name)
        : bind_(name == previous ? nullptr : bind), target_(target), previous_(previous) {
        if (bind_) bind_(target_, name);
    }
    ~ScopedBinding() {
        if (bind_) bind_(target_, previous_);
    }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    Bind bind_;
    GLenum target_;
    GLuint previous_;
};

}  // namespace k17::trace::gl
