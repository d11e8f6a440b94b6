// The renderbuffer entries.
#include "framebuffer/renderbuffer.h"

#include "core/objects.h"
#include "framebuffer/render_targets.h"

namespace k17::es2 {
namespace {

constexpr RenderbufferFormat kFormats[] = {
    {GL_RGB565, DW_SURFACE_RGB565},
    {GL_RGBA4, DW_SURFACE_RGBA4444},
    {GL_RGB5_A1, DW_SURFACE_RGBA5551},
    {GL_RGB8_OES, DW_SURFACE_RGBX8888},
    {GL_RGBA8_OES, DW_SURFACE_RGBA8888},
    {GL_DEPTH_COMPONENT16, DW_SURFACE_DEPTH16},
    {GL_DEPTH_COMPONENT24_OES, DW_SURFACE_DEPTH24},
    {GL_DEPTH24_STENCIL8_OES, DW_SURFACE_DEPTH24_STENCIL8},
    {GL_STENCIL_INDEX8, DW_SURFACE_NONE},
};

}  // namespace

const RenderbufferFormat* find_renderbuffer_format(GLenum internal_format) {
    return find_row(kFormats, &RenderbufferFormat::gl, internal_format);
}

es2_renderbuffer* bound_renderbuffer(es2_context& ctx, GLenum target) {
    if (target != GL_RENDERBUFFER) return fail<es2_renderbuffer*>(GL_INVALID_ENUM);
    if (ctx.renderbuffer == &ctx.default_renderbuffer)
        return fail<es2_renderbuffer*>(GL_INVALID_OPERATION);
    return ctx.renderbuffer;
}

void bind_renderbuffer(es2_context& ctx, GLuint name) {
    ctx.renderbuffer = &bind_object(ctx, ctx.shared->renderbuffers, name, *ctx.renderbuffer,
                                    ctx.default_renderbuffer, es2_renderbuffer_release,
                                    [] { return os_new<es2_renderbuffer>(); });
}

void free_renderbuffer_storage(es2_context& ctx, es2_renderbuffer& renderbuffer) {
    dw_surface_free(ctx.backend, std::exchange(renderbuffer.surface, nullptr));
    if (renderbuffer.egl_image)
        ctx.callbacks.release_image(std::exchange(renderbuffer.egl_image, nullptr));
    renderbuffer.width = renderbuffer.height = 0;
}

void es2_renderbuffer_release(es2_context& ctx, es2_object_header& object) {
    auto& renderbuffer = static_cast<es2_renderbuffer&>(object);
    // When the last detach finishes a pending deletion, no attachment is left to look for.
    if (!renderbuffer.deletion_pending) detach_from_current_framebuffer(ctx, renderbuffer);
    if (ctx.renderbuffer == &renderbuffer) ctx.renderbuffer = &ctx.default_renderbuffer;
    if (renderbuffer.attachment_count != 0) {
        if (!std::exchange(renderbuffer.deletion_pending, true)) name_lost(ctx, renderbuffer);
        return;
    }
    free_renderbuffer_storage(ctx, renderbuffer);
    os_delete(&renderbuffer);
}

K17_API void ygl2DrvAPI_glGenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
    generate_names(&es2_share_group::renderbuffers, n, renderbuffers);
}

K17_API void ygl2DrvAPI_glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
    delete_names(&es2_share_group::renderbuffers, n, renderbuffers, es2_renderbuffer_release);
}

K17_API GLboolean ygl2DrvAPI_glIsRenderbuffer(GLuint renderbuffer) {
    return is_object(&es2_share_group::renderbuffers, renderbuffer);
}

K17_API void ygl2DrvAPI_glGetRenderbuffersTVX(GLuint* renderbuffers, GLint maximum, GLint* count) {
    list_names(&es2_share_group::renderbuffers, renderbuffers, maximum, count);
}

K17_API void ygl2DrvAPI_glBindRenderbuffer(GLenum target, GLuint renderbuffer) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (target != GL_RENDERBUFFER) return es2_set_error(GL_INVALID_ENUM);
    bind_renderbuffer(*ctx, renderbuffer);
    es2_update_render_targets(*ctx);
}

// Unlike the standard, storage cannot be empty, nor be given to an attached renderbuffer.
K17_API void ygl2DrvAPI_glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                                              GLsizei height) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const auto fits = [](GLsizei size) { return size >= 1 && size <= kMaxRenderSize; };
    if (target == GL_RENDERBUFFER && (!fits(width) || !fits(height)))
        return es2_set_error(GL_INVALID_VALUE);
    es2_renderbuffer* renderbuffer = bound_renderbuffer(*ctx, target);
    if (!renderbuffer) return;
    if (renderbuffer->attachment_count != 0) return es2_set_error(GL_INVALID_OPERATION);
    const RenderbufferFormat* format = find_renderbuffer_format(internalformat);
    if (!format) return es2_set_error(GL_INVALID_ENUM);

    free_renderbuffer_storage(*ctx, *renderbuffer);
    if (format->code != DW_SURFACE_NONE) {
        renderbuffer->surface = dw_surface_alloc(ctx->backend, format->code, width, height, 1);
        if (!renderbuffer->surface) return es2_set_error(GL_OUT_OF_MEMORY);
    }
    renderbuffer->describe_storage(*format, width, height);
    es2_update_render_targets(*ctx);
}

K17_API void ygl2DrvAPI_glGetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const es2_renderbuffer* renderbuffer = bound_renderbuffer(*ctx, target);
    if (!renderbuffer) return;
    switch (pname) {
    case GL_RENDERBUFFER_WIDTH:
        return store(params, renderbuffer->width);
    case GL_RENDERBUFFER_HEIGHT:
        return store(params, renderbuffer->height);
    case GL_RENDERBUFFER_INTERNAL_FORMAT:
        return store(params, renderbuffer->internal_format);
    default:  // the standard's bit sizes too
        return es2_set_error(GL_INVALID_ENUM);
    }
}

}  // namespace k17::es2
