// Names, bindings and life cycle of textures.
#include "texture/texture.h"

#include "core/objects.h"
#include "program/upload.h"

namespace k17::es2 {
namespace {

constexpr TextureTarget kTargets[kTextureTargetCount] = {
    {GL_TEXTURE_2D, 0, DW_TEXTURE_2D, GL_SAMPLER_2D},
    {GL_TEXTURE_CUBE_MAP, 1, DW_TEXTURE_CUBE, GL_SAMPLER_CUBE},
    {GL_TEXTURE_3D_OES, 2, DW_TEXTURE_3D, GL_SAMPLER_3D_OES},
    {GL_TEXTURE_YUV_TVX, 3, DW_TEXTURE_YUV, GL_SAMPLER_2D_YUYV_TVX},
};

OsPtr<es2_texture> create_texture(const TextureTarget& target, uint32_t flags) {
    OsPtr<es2_texture> texture = os_make<es2_texture>();
    if (!texture) return nullptr;
    texture->backend = dw_texture_alloc(target.kind, flags);
    if (!texture->backend) return nullptr;
    set_initial_sampling_state(*texture->backend, target.kind);
    return texture;
}

uint32_t allocation_flags(const es2_context& ctx) {
    const bool compress = ctx.hints.texture_compression == GL_FASTEST ||
                          ctx.settings->flags0.has(PanelFlag0::AutoTextureCompression);
    return compress ? uint32_t{DW_TEXTURE_MAY_COMPRESS} : 0;
}

// A name that was made for another target is bound all the same.
void bind_texture(es2_context& ctx, const TextureTarget& target, int32_t unit, GLuint name) {
    es2_texture*& binding = ctx.textures[target.index][unit];
    if (name != 0) {
        const TableLock lock(ctx.shared->textures);
        if (!ctx.bypass.same_binding && binding->name == name && binding->in_table) return;
    }
    binding = &bind_object(ctx, ctx.shared->textures, name, *binding,
                           *ctx.default_textures[target.index], es2_texture_release,
                           [&] { return create_texture(target, allocation_flags(ctx)).release(); });
    es2_texture_changed(ctx, target.sampler_type, unit);
}

}  // namespace

const TextureTarget* find_texture_target(GLenum target) {
    return find_row(kTargets, &TextureTarget::gl, target);
}

const TextureTarget& target_of_sampler(GLenum sampler_type) {
    const TextureTarget* target = find_row(kTargets, &TextureTarget::sampler_type, sampler_type);
    return target ? *target : *find_texture_target(GL_TEXTURE_YUV_TVX);
}

std::optional<int32_t> cube_face_index(GLenum target) {
    if (target < GL_TEXTURE_CUBE_MAP_POSITIVE_X || target > GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
        return std::nullopt;
    return target - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
}

es2_texture* es2_bound_texture(const es2_context& ctx, GLenum target) {
    const TextureTarget* row =
        find_texture_target(cube_face_index(target) ? GL_TEXTURE_CUBE_MAP : target);
    return row ? ctx.textures[row->index][ctx.active_unit] : nullptr;
}

bool es2_texture_state_init(es2_context& ctx) {
    for (const TextureTarget& target : kTargets) {
        OsPtr<es2_texture>& fallback = ctx.default_textures[target.index];
        fallback = create_texture(target, 0);
        if (!fallback ||
            !ctx.textures[target.index].assign(ctx.limits.texture_units(), fallback.get()))
            return false;
    }
    return true;
}

void es2_texture_state_free(es2_context& ctx) {
    for (OsPtr<es2_texture>& texture : ctx.default_textures)
        if (texture) es2_texture_release(ctx, *texture.release());
}

void release_texture_bindings(es2_context& ctx) {
    for (const TextureTarget& target : kTargets)
        for (int32_t unit = 0; unit < ctx.limits.texture_units(); ++unit)
            bind_texture(ctx, target, unit, 0);
}

void es2_texture_table_init(es2_share_group& group) {
    es2_name_table_init(group.textures, group.mutex);
}

void es2_texture_table_free(es2_context& ctx) {
    es2_name_table_delete_all(ctx.shared->textures, es2_texture_release, ctx);
}

void es2_texture_release(es2_context& ctx, es2_object_header& object) {
    auto& texture = static_cast<es2_texture&>(object);
    for (const TextureTarget& target : kTargets)
        std::ranges::replace(ctx.textures[target.index], &texture,
                             ctx.default_textures[target.index].get());
    // When the last detach finishes a pending deletion, no attachment is left to look for.
    if (!texture.deletion_pending) detach_from_current_framebuffer(ctx, texture);
    if (texture.backend->attachment_count != 0) {
        if (!std::exchange(texture.deletion_pending, true)) name_lost(ctx, texture);
        return;
    }
    dw_texture_free(ctx.backend, texture.backend);
    if (texture.egl_image) ctx.callbacks.release_image(texture.egl_image);
    os_delete(&texture);
}

K17_API void ygl2DrvAPI_glActiveTexture(GLenum texture) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const GLenum unit = texture - GL_TEXTURE0;
    if (unit >= static_cast<GLenum>(ctx->limits.texture_units()))
        return es2_set_error(GL_INVALID_ENUM);
    ctx->active_unit = static_cast<int32_t>(unit);
}

K17_API void ygl2DrvAPI_glBindTexture(GLenum target, GLuint texture) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const TextureTarget* row = find_texture_target(target);
    if (!row) return es2_set_error(GL_INVALID_ENUM);
    bind_texture(*ctx, *row, ctx->active_unit, texture);
}

K17_API void ygl2DrvAPI_glGenTextures(GLsizei n, GLuint* textures) {
    generate_names(&es2_share_group::textures, n, textures);
}

K17_API void ygl2DrvAPI_glDeleteTextures(GLsizei n, const GLuint* textures) {
    delete_names(&es2_share_group::textures, n, textures, es2_texture_release);
}

K17_API GLboolean ygl2DrvAPI_glIsTexture(GLuint texture) {
    return is_object(&es2_share_group::textures, texture);
}

K17_API void ygl2DrvAPI_glGetTexturesTVX(GLuint* textures, GLint maximum, GLint* count) {
    list_names(&es2_share_group::textures, textures, maximum, count);
}

}  // namespace k17::es2
