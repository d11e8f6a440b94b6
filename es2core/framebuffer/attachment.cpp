// Attaching texture levels and renderbuffers to the current framebuffer. Attachments hold no
// reference; they are counted apart, and a deleted object lingers until its last one goes.
#include "core/context.h"
#include "framebuffer/render_targets.h"

namespace k17::es2 {
namespace {

es2_attachment* attachment_point(es2_framebuffer& framebuffer, GLenum point) {
    switch (point) {
    case GL_COLOR_ATTACHMENT0:
        return &framebuffer.color;
    case GL_DEPTH_ATTACHMENT:
        return &framebuffer.depth;
    case GL_STENCIL_ATTACHMENT:
        return &framebuffer.stencil;
    default:
        return nullptr;
    }
}

// Records its own errors.
es2_attachment* point_to_change(es2_context& ctx, GLenum target, GLenum point) {
    if (target != GL_FRAMEBUFFER) return fail<es2_attachment*>(GL_INVALID_ENUM);
    if (!ctx.draws_offscreen()) return fail<es2_attachment*>(GL_INVALID_OPERATION);
    es2_attachment* attachment = attachment_point(*ctx.framebuffer, point);
    return attachment ? attachment : fail<es2_attachment*>(GL_INVALID_ENUM);
}

void replace_attachment(es2_context& ctx, es2_attachment& point, const es2_attachment& fresh) {
    if (fresh.texture) dw_texture_increase_attachment_count(fresh.texture->backend);
    if (fresh.renderbuffer) ++fresh.renderbuffer->attachment_count;
    es2_resolve_render_target(ctx);
    es2_detach(ctx, point);
    point = fresh;
    attachments_changed(ctx);
}

bool check_attachable(const dw_texture& texture, dw_texture_kind kind, GLint level,
                      GLint z_offset) {
    if (dw_texture_gettarget(&texture) != kind) return fail(GL_INVALID_VALUE);
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    dw_texture_getdimensions(&texture, &width, &height, &depth);
    const int32_t largest = std::max({width, height, depth});
    if (largest > kMaxRenderSize) return fail(GL_INVALID_OPERATION);
    const int32_t highest_level = dw_mathfn_log2(dw_mathfn_pow2dim(largest));
    return (level >= 0 && level <= highest_level && z_offset >= 0) || fail(GL_INVALID_VALUE);
}

// `kind` is what the textarget argument asks for; nothing when that is not valid for the entry.
void attach_texture(GLenum target, GLenum point, std::optional<dw_texture_kind> kind, GLenum face,
                    GLuint name, GLint level, GLint z_offset) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_attachment* attachment = point_to_change(*ctx, target, point);
    if (!attachment) return;
    if (name == 0) return replace_attachment(*ctx, *attachment, {});

    auto* texture = find_object<es2_texture>(ctx->shared->textures, name);
    if (!texture) return es2_set_error(GL_INVALID_VALUE);
    if (!kind) return es2_set_error(GL_INVALID_ENUM);
    if (!check_attachable(*texture->backend, *kind, level, z_offset)) return;
    es2_attachment fresh = {
        .kind = GL_TEXTURE, .texture = texture, .level = level, .face = face, .z_offset = z_offset};
    if (map_attachment(*ctx, fresh)) replace_attachment(*ctx, *attachment, fresh);
}

dw_surface* map_level(es2_context& ctx, const es2_attachment& attachment) {
    dw_texture* texture = attachment.texture->backend;
    if (const std::optional<int32_t> face = cube_face_index(attachment.face))
        return dw_surface_map_cubeface(ctx.backend, texture, *face, attachment.level);
    if (dw_texture_gettarget(texture) == DW_TEXTURE_3D)
        return dw_surface_map_texture3d(ctx.backend, texture, attachment.level,
                                        attachment.z_offset);
    return dw_surface_map_texture2d(ctx.backend, texture, attachment.level);
}

std::optional<GLint> attachment_parameter(const es2_attachment& attachment, GLenum pname) {
    if (pname == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) return attachment.kind;
    if (pname == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME) {
        if (attachment.texture) return attachment.texture->name;
        return attachment.renderbuffer ? attachment.renderbuffer->name : 0;
    }
    if (!attachment.texture) return std::nullopt;
    if (pname == GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL) return attachment.level;
    if (pname == GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE) return attachment.face;
    return std::nullopt;
}

template <class Object>
void detach_everywhere(es2_context& ctx, const Object& object, Object* es2_attachment::*field) {
    if (!ctx.framebuffer->holds(object)) return;
    es2_resolve_render_target(ctx);
    for (es2_attachment* attachment : ctx.framebuffer->attachments())
        if (attachment->*field == &object) es2_detach(ctx, *attachment);
    attachments_changed(ctx);
}

template <class Object>
void recheck_holders(es2_context& ctx, const Object& object) {
    for_each_object(ctx.shared->framebuffers, [&](es2_object_header& header) {
        auto& framebuffer = static_cast<es2_framebuffer&>(header);
        if (framebuffer.holds(object)) framebuffer.recheck = true;
    });
}

}  // namespace

bool is_color_renderable(int32_t texel_code) {
    constexpr int32_t kCodes[] = {DW_TEXEL_RGB565,   DW_TEXEL_RGBA4444, DW_TEXEL_RGBA5551,
                                  DW_TEXEL_RGBX8888, DW_TEXEL_RGBA8888, DW_TEXEL_RGBX16F,
                                  DW_TEXEL_RGBA16F};
    return std::ranges::count(kCodes, texel_code) != 0;
}

bool is_depth_renderable(int32_t texel_code) {
    return texel_code >= DW_TEXEL_DEPTH16 && texel_code <= DW_TEXEL_DEPTH24_STENCIL8;
}

bool map_attachment(es2_context& ctx, es2_attachment& attachment) {
    unmap_attachment(ctx, attachment);
    attachment.mapped_changes = attachment.texture->storage_changes;
    const int32_t code = dw_texture_getformat(attachment.texture->backend);
    if (!is_color_renderable(code) && !is_depth_renderable(code)) return true;
    attachment.mapped = map_level(ctx, attachment);
    return attachment.mapped || fail(GL_OUT_OF_MEMORY);
}

void unmap_attachment(es2_context& ctx, es2_attachment& attachment) {
    dw_surface_free(ctx.backend, std::exchange(attachment.mapped, nullptr));
}

void remap_attachments(es2_context& ctx, const es2_texture& texture) {
    bool remapped = false;
    for (es2_attachment* attachment : ctx.framebuffer->attachments()) {
        if (attachment->texture != &texture) continue;
        map_attachment(ctx, *attachment);
        remapped = true;
    }
    if (remapped) attachments_changed(ctx);
}

void remap_outdated_attachments(es2_context& ctx) {
    es2_framebuffer& framebuffer = *ctx.framebuffer;
    for (es2_attachment* attachment : framebuffer.attachments()) {
        if (!attachment->texture ||
            attachment->mapped_changes == attachment->texture->storage_changes)
            continue;
        map_attachment(ctx, *attachment);
        framebuffer.recheck = true;
    }
}

void es2_detach(es2_context& ctx, es2_attachment& attachment) {
    unmap_attachment(ctx, attachment);
    const es2_attachment old = std::exchange(attachment, {});
    if (old.texture) {
        dw_texture_decrease_attachment_count(old.texture->backend);
        if (old.texture->deletion_pending) es2_texture_release(ctx, *old.texture);
    }
    if (old.renderbuffer) {
        --old.renderbuffer->attachment_count;
        if (old.renderbuffer->deletion_pending) es2_renderbuffer_release(ctx, *old.renderbuffer);
    }
}

void detach_from_current_framebuffer(es2_context& ctx, const es2_renderbuffer& renderbuffer) {
    detach_everywhere(ctx, renderbuffer, &es2_attachment::renderbuffer);
}

void detach_from_current_framebuffer(es2_context& ctx, const es2_texture& texture) {
    detach_everywhere(ctx, texture, &es2_attachment::texture);
}

void name_lost(es2_context& ctx, const es2_renderbuffer& renderbuffer) {
    recheck_holders(ctx, renderbuffer);
}

void name_lost(es2_context& ctx, const es2_texture& texture) { recheck_holders(ctx, texture); }

void outdate_render_targets(es2_context& ctx) {
    ctx.shared->attachment_changes.fetch_add(1, std::memory_order_relaxed);
}

void attachments_changed(es2_context& ctx) {
    outdate_render_targets(ctx);
    ctx.framebuffer->recheck = true;
    es2_update_render_targets(ctx);
}

K17_API void ygl2DrvAPI_glFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget,
                                               GLuint texture, GLint level) {
    if (cube_face_index(textarget))
        return attach_texture(target, attachment, DW_TEXTURE_CUBE, textarget, texture, level, 0);
    const auto kind = textarget == GL_TEXTURE_2D ? std::optional(DW_TEXTURE_2D) : std::nullopt;
    attach_texture(target, attachment, kind, 0, texture, level, 0);
}

K17_API void ygl2DrvAPI_glFramebufferTexture3DOES(GLenum target, GLenum attachment,
                                                  GLenum textarget, GLuint texture, GLint level,
                                                  GLint zoffset) {
    const auto kind = textarget == GL_TEXTURE_3D_OES ? std::optional(DW_TEXTURE_3D) : std::nullopt;
    attach_texture(target, attachment, kind, 0, texture, level, zoffset);
}

K17_API void ygl2DrvAPI_glFramebufferRenderbuffer(GLenum target, GLenum point,
                                                  GLenum renderbuffertarget, GLuint name) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_attachment* attachment = point_to_change(*ctx, target, point);
    if (!attachment) return;
    if (name == 0) return replace_attachment(*ctx, *attachment, {});

    if (renderbuffertarget != GL_RENDERBUFFER) return es2_set_error(GL_INVALID_ENUM);
    auto* renderbuffer = find_object<es2_renderbuffer>(ctx->shared->renderbuffers, name);
    if (!renderbuffer) return es2_set_error(GL_INVALID_VALUE);
    replace_attachment(*ctx, *attachment, {.kind = GL_RENDERBUFFER, .renderbuffer = renderbuffer});
}

K17_API void ygl2DrvAPI_glGetFramebufferAttachmentParameteriv(GLenum target, GLenum point,
                                                              GLenum pname, GLint* params) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return store(params, 1);
    const es2_attachment* attachment = attachment_point(*ctx->framebuffer, point);
    if (target != GL_FRAMEBUFFER || !attachment) return es2_set_error(GL_INVALID_ENUM);
    if (!ctx->draws_offscreen()) return es2_set_error(GL_INVALID_OPERATION);
    const std::optional<GLint> value = attachment_parameter(*attachment, pname);
    if (!value) return es2_set_error(GL_INVALID_ENUM);
    store(params, *value);
}

}  // namespace k17::es2
