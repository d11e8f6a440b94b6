// Which combinations of attachments can be drawn into.
#include "core/context.h"
#include "framebuffer/render_targets.h"

namespace k17::es2 {
namespace {

bool is_attached(const es2_attachment& attachment) { return attachment.kind != GL_NONE; }

bool has_format(const es2_attachment& attachment, GLenum renderbuffer_format) {
    return attachment.renderbuffer &&
           attachment.renderbuffer->internal_format == renderbuffer_format;
}

bool is_unrenderable_texture(const es2_attachment& attachment, bool (*renderable)(int32_t)) {
    return attachment.texture && !renderable(dw_texture_getformat(attachment.texture->backend));
}

const dw_image* image_of(const es2_attachment& attachment) {
    dw_texture* texture = attachment.texture->backend;
    if (const std::optional<int32_t> face = cube_face_index(attachment.face))
        return dw_texture_getcubemapface(texture, *face);
    return dw_texture_gettarget(texture) == DW_TEXTURE_3D ? dw_texture_get3dimage(texture)
                                                          : dw_texture_get2dimage(texture);
}

// Which surfaces each attachment point can draw into: colour, depth, or stencil packed with depth.
bool fits_its_point(const dw_surface& surface, GLenum point) {
    switch (point) {
    case GL_COLOR_ATTACHMENT0:
        return surface.format >= DW_SURFACE_RGB565 && surface.format <= DW_SURFACE_RGB16F;
    case GL_DEPTH_ATTACHMENT:
        return surface.format >= DW_SURFACE_DEPTH16 &&
               surface.format <= DW_SURFACE_DEPTH24_STENCIL8;
    default:
        return surface.format == DW_SURFACE_DEPTH24_STENCIL8;
    }
}

bool is_complete(const es2_attachment& attachment, GLenum point) {
    if (!is_attached(attachment)) return true;
    if (!attachment.surface() || !fits_its_point(*attachment.surface(), point)) return false;
    if (const es2_renderbuffer* renderbuffer = attachment.renderbuffer)
        return renderbuffer->name != 0 && renderbuffer->width != 0 && renderbuffer->height != 0;

    return attachment.texture->name != 0 && es2_level_is_present(attachment);
}

bool sizes_differ(const es2_attachment& first, const es2_attachment& second) {
    if (!is_attached(first) || !is_attached(second)) return false;
    const SurfaceView a = view_of(first);
    const SurfaceView b = view_of(second);
    return a.width != b.width || a.height != b.height;
}

bool is_packed(const es2_attachment& attachment) {
    return attachment.surface() && attachment.surface()->format == DW_SURFACE_DEPTH24_STENCIL8;
}

// Stencil exists only packed with depth, and a packed buffer must fill both points.
bool depth_and_stencil_fit(const es2_attachment& depth, const es2_attachment& stencil) {
    if (!is_attached(stencil)) return !is_packed(depth);
    return depth.kind == stencil.kind && is_packed(depth) && is_packed(stencil);
}

bool lies_past_last_slice(const es2_attachment& attachment) {
    return attachment.mapped &&
           attachment.mapped->z_offset >= std::max(1, attachment.mapped->depth >> attachment.level);
}

bool is_half_float(const es2_attachment& attachment) {
    return attachment.mapped && (attachment.mapped->format == DW_SURFACE_RGBA16F ||
                                 attachment.mapped->format == DW_SURFACE_RGB16F);
}

// An attachment that cannot be drawn into is reported once after each change of the attachments.
// Kept out of line, so that a draw that finds nothing changed saves no registers for it.
[[gnu::noinline]] GLenum compute_status(const es2_framebuffer& framebuffer, bool changed) {
    const es2_attachment& color = framebuffer.color;
    const es2_attachment& depth = framebuffer.depth;
    const es2_attachment& stencil = framebuffer.stencil;

    if (has_format(stencil, GL_STENCIL_INDEX8)) return GL_FRAMEBUFFER_UNSUPPORTED;
    if (is_unrenderable_texture(color, is_color_renderable) ||
        is_unrenderable_texture(depth, is_depth_renderable)) {
        // The earlier status stands, unless it would let draws through.
        if (changed) es2_set_error(GL_INVALID_OPERATION);
        return framebuffer.status == GL_FRAMEBUFFER_COMPLETE ? GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT
                                                             : framebuffer.status;
    }
    if (!is_complete(color, GL_COLOR_ATTACHMENT0) || !is_complete(depth, GL_DEPTH_ATTACHMENT) ||
        !is_complete(stencil, GL_STENCIL_ATTACHMENT))
        return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    if (sizes_differ(color, depth)) return GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS;
    if (!is_attached(color) && !is_attached(depth) && !is_attached(stencil))
        return GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT;
    if (!depth_and_stencil_fit(depth, stencil)) return GL_FRAMEBUFFER_UNSUPPORTED;
    if (lies_past_last_slice(color) || lies_past_last_slice(depth))
        return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    return is_half_float(color) ? GL_FRAMEBUFFER_UNSUPPORTED : GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

bool es2_level_is_present(const es2_attachment& attachment) {
    if (!attachment.texture) return true;
    const dw_texture* texture = attachment.texture->backend;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    dw_texture_getdimensions(texture, &width, &height, &depth);
    return width != 0 && height != 0 && depth != 0 &&
           dw_texture_islevelpresent(texture, image_of(attachment), attachment.level, depth);
}

GLenum recheck_framebuffer(es2_context& ctx) {
    es2_framebuffer& framebuffer = *ctx.framebuffer;
    const bool changed = std::exchange(framebuffer.recheck, false);
    if (ctx.draws_offscreen()) framebuffer.status = compute_status(framebuffer, changed);
    return framebuffer.status;
}

K17_API GLenum ygl2DrvAPI_glCheckFramebufferStatus(GLenum target) {
    es2_context* ctx = current_context();
    if (!ctx) return 0;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return GL_FRAMEBUFFER_COMPLETE;
    if (target != GL_FRAMEBUFFER) return fail<GLenum>(GL_INVALID_ENUM);
    refresh_render_targets(*ctx);
    return es2_check_framebuffer(*ctx);
}

}  // namespace k17::es2
