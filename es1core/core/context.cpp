// The life of a context, each thread's current one, and the error state.
#include "core/context.h"

#include <atomic>
#include <mutex>

#include "core/dispatch.h"
#include "k17/panel_settings.h"
#include "program/cache.h"

namespace k17::es1 {
namespace {

// Guards the list of living contexts and the serial numbers.
constinit std::mutex list_mutex;
constinit es1_context* living_contexts = nullptr;
constinit uint32_t contexts_created = 0;
constinit std::atomic<uint32_t> contexts_destroyed = 0;

// eglcore and vgcore keep their current contexts in different slots, and eglcore's may hold an
// ES 2.0 context. So a slot's value counts only while it is the context last made current here.
struct Selection {
    int tls_index = -1;
    es1_context* context = nullptr;
    uint32_t serial = 0;
    uint32_t destructions_seen = 0;
};
constinit thread_local Selection selection;
constinit thread_local es1_context* guest = nullptr;

// Another thread may have destroyed the selected context, and its address may be in use again.
[[gnu::noinline]] es1_context* drop_selection_if_destroyed() {
    const std::scoped_lock lock(list_mutex);
    selection.destructions_seen = contexts_destroyed;
    for (const es1_context* ctx = living_contexts; ctx; ctx = ctx->next)
        if (ctx->serial == selection.serial) return selection.context;
    selection = {};
    return nullptr;
}

void unlist(es1_context& ctx) {
    const std::scoped_lock lock(list_mutex);
    es1_context** link = &living_contexts;
    while (*link != &ctx) link = &(*link)->next;
    *link = ctx.next;
    ++contexts_destroyed;
}

// The constant defaults stand beside their fields.
void es1_init_context_state(es1_context& ctx) {
    ctx.no_op = get_panel_settings()->flags1.has(PanelFlag1::Es11InfiniteFastDriver);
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
    const std::scoped_lock lock(list_mutex);
    ctx->serial = ++contexts_created;
    ctx->next = std::exchange(living_contexts, ctx);
    return ctx;
}

// The generated programs are left to die with the es2core context.
void es1_destroy_context(es1_context* ctx) {
    if (!ctx) return;
    unlist(*ctx);
    free_texture_state(*ctx);
    es1_program_cache_destroy(*ctx);
    os_free(ctx->shader_text.text);
    os_delete(ctx);
}

bool es1_context_make_current(es1_context& ctx, const egl_surface_desc* draw,
                              const egl_surface_desc* read) {
    if (!ctx.initialised && !es1_bind_es2_api(ctx)) return false;
    if (!is_guest(ctx)) selection = {ctx.es1_tls_from_egl, &ctx, ctx.serial, contexts_destroyed};
    if (!std::exchange(ctx.initialised, true)) {
        es1_init_context_state(ctx);
        es1_tools_load(ctx);
    }
    ctx.draw_surface = draw;
    ctx.read_surface = read;
    read_viewport(ctx);
    return true;
}

es1_context* exchange_guest(es1_context* ctx) { return std::exchange(guest, ctx); }

bool is_guest(const es1_context& ctx) { return &ctx == guest; }

es1_context* current_context() {
    if (guest) return guest;
    const Selection selected = selection;
    if (!selected.context || os_tls_read(selected.tls_index) != selected.context) return nullptr;
    if (selected.destructions_seen == contexts_destroyed.load(std::memory_order_relaxed))
        return selected.context;
    return drop_selection_if_destroyed();
}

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
