// The life of a context, each thread's current one, and the error state.
#include "core/context.h"

#include <mutex>

#include "core/dispatch.h"
#include "k17/context_selection.h"
#include "k17/panel_settings.h"
#include "program/cache.h"

namespace k17::es1 {
namespace {

bool is_listed(uint32_t serial);

}  // namespace

constinit ContextSelection<es1_context> es1_contexts(is_listed);

namespace {

constinit es1_context* living_contexts = nullptr;  // under contexts' list lock

bool is_listed(uint32_t serial) {
    for (const es1_context* ctx = living_contexts; ctx; ctx = ctx->next)
        if (ctx->serial == serial) return true;
    return false;
}

void unlist(es1_context& ctx) {
    const std::scoped_lock lock(es1_contexts.list_mutex());
    es1_context** link = &living_contexts;
    while (*link != &ctx) link = &(*link)->next;
    *link = ctx.next;
    es1_contexts.count_destruction();
}

// The constant defaults stand beside their fields.
void es1_init_context_state(es1_context& ctx) {
    ctx.settings = get_panel_settings();
    ctx.no_op = ctx.settings->flags1.has(PanelFlag1::Es11InfiniteFastDriver);
    ctx.alpha_test.in_shader = !gl2.glAlphaFuncTVX;
    ctx.fog.blend_in_shader = !gl2.glFogfvTVX;
    es1_program_cache_create(ctx);
    init_texture_state(ctx);
    init_lighting(ctx);
}

void read_viewport(es1_context& ctx) {
    GLint box[4] = {};
    gl2.glGetIntegerv(GL_VIEWPORT, box);
    ctx.viewport = {box[0], box[1], box[2], box[3]};
}

}  // namespace

es1_context* es1_alloc_context() {
    es1_context* ctx = os_new<es1_context>();
    if (!ctx) return nullptr;
    const std::scoped_lock lock(es1_contexts.list_mutex());
    ctx->serial = es1_contexts.next_serial();
    ctx->bypass = bypass_from_environment();
    ctx->next = std::exchange(living_contexts, ctx);
    return ctx;
}

// The generated programs are left to die with the es2core context.
void es1_destroy_context(es1_context* ctx) {
    if (!ctx) return;
    es1_contexts.forget(ctx);
    unlist(*ctx);
    free_texture_state(*ctx);
    es1_program_cache_destroy(*ctx);
    os_free(ctx->shader_text.text);
    os_delete(ctx);
}

bool es1_context_make_current(es1_context& ctx, const egl_surface_desc* draw,
                              const egl_surface_desc* read) {
    if (!ctx.initialised && !es1_bind_es2_api(ctx)) return false;
    es1_contexts.select(ctx, ctx.es1_tls_from_egl);
    if (!std::exchange(ctx.initialised, true)) {
        es1_init_context_state(ctx);
        es1_tools_load(ctx);
    }
    ctx.draw_surface = draw;
    ctx.read_surface = read;
    read_viewport(ctx);
    return true;
}

es1_context* exchange_guest(es1_context* ctx) { return es1_contexts.exchange_guest(ctx); }

bool is_guest(const es1_context& ctx) { return es1_contexts.is_guest(ctx); }

void es1_set_error(GLenum code) {
    es1_context* ctx = current_context();
    if (!ctx || ctx->error != GL_NO_ERROR) return;
    const GLenum pending = gl2.glGetError();
    ctx->error = pending != GL_NO_ERROR ? pending : code;
}

K17_API GLenum yglDrvAPI_glGetError() {
    es1_context* ctx = current_context();
    if (!ctx) return GL_NO_ERROR;
    return ctx->error != GL_NO_ERROR ? std::exchange(ctx->error, GL_NO_ERROR) : gl2.glGetError();
}

K17_API GLenum yglToolsExchangeError(GLenum error) {
    es1_context* ctx = current_context();
    if (!ctx) return GL_NO_ERROR;
    const GLenum in_es2 = gl2.glGetError();
    const GLenum own = std::exchange(ctx->error, error);
    return own != GL_NO_ERROR ? own : in_es2;
}

}  // namespace k17::es1
