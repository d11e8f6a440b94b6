// Renderbuffers: back end surfaces that exist to be attached to framebuffers.
#pragma once

#include "core/name_table.h"
#include "drawmill.h"

namespace k17::es2 {

struct RenderbufferFormat {
    GLenum gl;
    dw_surface_format code;
};

struct es2_renderbuffer : es2_object_header {
    bool deletion_pending = false;  // only framebuffer attachments keep it alive
    GLsizei width = 0;
    GLsizei height = 0;
    GLenum internal_format = 0;
    dw_surface* surface = nullptr;  // stencil-only storage has none
    int32_t attachment_count = 0;
    void* egl_image = nullptr;

    void describe_storage(const RenderbufferFormat& format, GLsizei new_width, GLsizei new_height) {
        internal_format = format.gl;
        width = new_width;
        height = new_height;
    }
};

const RenderbufferFormat* find_renderbuffer_format(GLenum internal_format);

// Records the error for a wrong target, and for the default record.
es2_renderbuffer* bound_renderbuffer(es2_context& ctx, GLenum target);
void bind_renderbuffer(es2_context& ctx, GLuint name);

// Frees the surface and lets go of the EGL image, leaving a size of 0.
void free_renderbuffer_storage(es2_context& ctx, es2_renderbuffer& renderbuffer);
void es2_renderbuffer_release(es2_context& ctx, es2_object_header& object);

}  // namespace k17::es2
