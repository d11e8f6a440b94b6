// Names, binding and life cycle of framebuffer objects.
#include "framebuffer/framebuffer.h"

#include "core/objects.h"
#include "draw/draw_dump.h"
#include "framebuffer/render_targets.h"

namespace k17::es2 {
namespace {

void leave_current(es2_context& ctx) {
    es2_resolve_render_target(ctx);
    es2_framebuffer& framebuffer = *ctx.framebuffer;
    if (!ctx.draws_offscreen() || --framebuffer.bound_count > 0) return;
    for (es2_attachment* attachment : framebuffer.attachments()) unmap_attachment(ctx, *attachment);
}

void enter_current(es2_context& ctx) {
    es2_framebuffer& framebuffer = *ctx.framebuffer;
    if (!ctx.draws_offscreen() || ++framebuffer.bound_count > 1) return;
    // What is attached may have changed while the framebuffer was not bound.
    for (es2_attachment* attachment : framebuffer.attachments()) {
        if (attachment->kind != GL_NONE) framebuffer.recheck = true;
        if (attachment->texture) map_attachment(ctx, *attachment);
    }
}

void bind_framebuffer(es2_context& ctx, GLuint name) {
    es2_name_table& table = ctx.shared->framebuffers;
    const TableLock lock(table);
    // Not a shortcut: binding the framebuffer again would check its status again.
    if (ctx.framebuffer->in_table && ctx.framebuffer->name == name) return;

    if (name != 0 || ctx.draws_offscreen()) leave_current(ctx);
    // Unbound first, since losing its binding may be the end of it.
    es2_framebuffer& previous = *std::exchange(ctx.framebuffer, &ctx.default_framebuffer);
    ctx.framebuffer =
        &bind_object(ctx, table, name, previous, ctx.default_framebuffer, es2_framebuffer_release,
                     [] { return os_new<es2_framebuffer>(); });
    enter_current(ctx);
    es2_update_render_targets(ctx);
}

}  // namespace

void es2_framebuffer_state_init(es2_context& ctx) {
    ctx.default_framebuffer.status = GL_FRAMEBUFFER_COMPLETE;
    ctx.framebuffer = &ctx.default_framebuffer;
    ctx.renderbuffer = &ctx.default_renderbuffer;
}

void release_framebuffer_bindings(es2_context& ctx) {
    bind_renderbuffer(ctx, 0);
    bind_framebuffer(ctx, 0);
}

void es2_framebuffer_tables_init(es2_share_group& group) {
    es2_name_table_init(group.renderbuffers, group.mutex);
    es2_name_table_init(group.framebuffers, group.mutex);
}

void es2_framebuffer_tables_free(es2_context& ctx) {
    es2_name_table_delete_all(ctx.shared->renderbuffers, es2_renderbuffer_release, ctx);
    es2_name_table_delete_all(ctx.shared->framebuffers, es2_framebuffer_release, ctx);
}

// A binding holds a reference, so the framebuffer is current nowhere by now.
void es2_framebuffer_release(es2_context& ctx, es2_object_header& object) {
    auto& framebuffer = static_cast<es2_framebuffer&>(object);
    for (es2_attachment* attachment : framebuffer.attachments()) es2_detach(ctx, *attachment);
    os_delete(&framebuffer);
}

K17_API void ygl2DrvAPI_glGenFramebuffers(GLsizei n, GLuint* framebuffers) {
    generate_names(&es2_share_group::framebuffers, n, framebuffers);
}

K17_API void ygl2DrvAPI_glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
    delete_names(&es2_share_group::framebuffers, n, framebuffers, es2_framebuffer_release);
}

K17_API GLboolean ygl2DrvAPI_glIsFramebuffer(GLuint framebuffer) {
    return is_object(&es2_share_group::framebuffers, framebuffer);
}

K17_API void ygl2DrvAPI_glGetFramebuffersTVX(GLuint* framebuffers, GLint maximum, GLint* count) {
    list_names(&es2_share_group::framebuffers, framebuffers, maximum, count);
}

K17_API void ygl2DrvAPI_glBindFramebuffer(GLenum target, GLuint framebuffer) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (target != GL_FRAMEBUFFER) return es2_set_error(GL_INVALID_ENUM);
    if (dump_enabled(*ctx)) dump_framebuffer_binding(framebuffer);
    bind_framebuffer(*ctx, framebuffer);
}

}  // namespace k17::es2
