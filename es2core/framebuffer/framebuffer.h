// Framebuffer objects: binding them, their attachments and their completeness.
#pragma once

#include <array>

#include "framebuffer/renderbuffer.h"
#include "texture/texture.h"

namespace k17::es2 {

struct es2_attachment {
    GLenum kind = GL_NONE;  // or GL_TEXTURE or GL_RENDERBUFFER
    es2_renderbuffer* renderbuffer = nullptr;
    dw_surface* mapped = nullptr;  // a texture's level, only while the framebuffer is bound
    es2_texture* texture = nullptr;
    GLint level = 0;
    GLenum face = 0;  // 0 for 2D and 3D textures
    GLint z_offset = 0;
    uint32_t mapped_changes = 0;  // the texture's storage_changes when it was mapped

    dw_surface* surface() const { return renderbuffer ? renderbuffer->surface : mapped; }
};

struct es2_framebuffer : es2_object_header {
    GLenum status = 0;  // until the first check
    es2_attachment color;
    es2_attachment depth;
    es2_attachment stencil;
    bool recheck = false;
    bool rendering_pending = false;
    int32_t bound_count = 0;  // the contexts in which it is current

    std::array<es2_attachment*, 3> attachments() { return {&color, &depth, &stencil}; }

    bool holds(const es2_renderbuffer& object) const {
        return color.renderbuffer == &object || depth.renderbuffer == &object ||
               stencil.renderbuffer == &object;
    }
    bool holds(const es2_texture& object) const {
        return color.texture == &object || depth.texture == &object || stencil.texture == &object;
    }
};

// ---- framebuffer.cpp ----

void es2_framebuffer_state_init(es2_context& ctx);
void release_framebuffer_bindings(es2_context& ctx);
void es2_framebuffer_tables_init(es2_share_group& group);
void es2_framebuffer_tables_free(es2_context& ctx);
void es2_framebuffer_release(es2_context& ctx, es2_object_header& object);

// ---- attachment.cpp ----

bool is_color_renderable(int32_t texel_code);
bool is_depth_renderable(int32_t texel_code);

// Maps a texture attachment anew; one that cannot be rendered to gets no surface. Records
// GL_OUT_OF_MEMORY when it fails.
bool map_attachment(es2_context& ctx, es2_attachment& attachment);
void unmap_attachment(es2_context& ctx, es2_attachment& attachment);
// For a texture whose storage was replaced, where the current framebuffer holds it.
void remap_attachments(es2_context& ctx, const es2_texture& texture);
// Maps again the texture attachments of the current framebuffer whose storage a sharing context
// has replaced since they were mapped.
void remap_outdated_attachments(es2_context& ctx);
void es2_detach(es2_context& ctx, es2_attachment& attachment);
// Detaches an object whose last reference went from every point of the current framebuffer.
void detach_from_current_framebuffer(es2_context& ctx, const es2_renderbuffer& renderbuffer);
void detach_from_current_framebuffer(es2_context& ctx, const es2_texture& texture);
// A deleted object that lingers in framebuffers has lost its name, which leaves its attachments
// incomplete; the framebuffers that hold it work out their status again.
void name_lost(es2_context& ctx, const es2_renderbuffer& renderbuffer);
void name_lost(es2_context& ctx, const es2_texture& texture);
// Makes every context of the share group send its targets again before it draws.
void outdate_render_targets(es2_context& ctx);
// Outdates the current framebuffer's status and pushes its targets.
void attachments_changed(es2_context& ctx);

// ---- completeness.cpp ----

// es2_check_framebuffer (render_targets.h) after a change: clears the change mark and works the
// status out again.
GLenum recheck_framebuffer(es2_context& ctx);
// False for a texture attachment whose level does not exist: its surface has no pixels behind it.
bool es2_level_is_present(const es2_attachment& attachment);

}  // namespace k17::es2
