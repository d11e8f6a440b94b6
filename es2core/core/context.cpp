// Creation and destruction of contexts, the process's list of them, and each thread's current one.
#include "core/context.h"

#include <mutex>

#include "core/dispatch.h"
#include "k17/context_selection.h"
#include "os/file.h"
#include "program/program.h"
#include "state/perf_monitor.h"
#include "state/raster_state.h"

namespace k17::es2 {

constinit os_mutex* es2_global_mutex = nullptr;

namespace {

bool is_listed(uint32_t serial);

}  // namespace

constinit ContextSelection<es2_context> es2_contexts(is_listed);

namespace {

constinit es2_context_node* es2_context_list = nullptr;

bool is_listed(uint32_t serial) {
    for (const es2_context_node* node = es2_context_list; node; node = node->next)
        if (node->context->serial == serial) return !node->context->withdrawn;
    return false;
}

bool add_node(es2_context& ctx, uint32_t device, void* display) {
    OsPtr<es2_context_node> node = os_make<es2_context_node>();
    if (!node) return false;
    const std::scoped_lock lock(es2_contexts.list_mutex());
    if (!es2_global_mutex) es2_global_mutex = os_mutex_create(nullptr);
    if (!es2_global_mutex) return false;
    *node = {.device = device, .display = display, .context = &ctx, .next = es2_context_list};
    es2_context_list = ctx.node = node.release();
    ctx.serial = es2_contexts.next_serial();
    return true;
}

// The node stays listed while the context is torn down, since the global mutex goes with the last
// one; but from here on no selection on another thread counts. The serial stays, because the
// tear-down tells this context's monitors and programs by it.
void withdraw(es2_context& ctx) {
    const std::scoped_lock lock(es2_contexts.list_mutex());
    ctx.withdrawn = true;
    es2_contexts.count_destruction();
}

void remove_node(es2_context& ctx) {
    const std::scoped_lock lock(es2_contexts.list_mutex());
    es2_context_node** link = &es2_context_list;
    while (*link != ctx.node) link = &(*link)->next;
    *link = ctx.node->next;
    os_delete(ctx.node);
    if (!es2_context_list) os_mutex_free(std::exchange(es2_global_mutex, nullptr));
}

void truncate_file(const char* path) {
    if (std::FILE* file = DeviceFileOpen(path, "w")) std::fclose(file);
}

void truncate_shader_dumps(const panel_settings& settings) {
    if (settings.flags0.has(PanelFlag0::LogShaders)) {
        truncate_file(settings.glslvs_path);
        truncate_file(settings.glslfs_path);
    }
    if (settings.flags1.has(PanelFlag1::LogShaderCompiler)) truncate_file(settings.scdevdump_path);
}

void query_limits(Limits& limits) {
    limits.log2_2d_size = dw_mathfn_log2(dw_texture_2dmaxsize());
    limits.log2_cube_map_size = dw_mathfn_log2(dw_texture_cubemapmaxsize());
    limits.log2_3d_size = dw_mathfn_log2(dw_texture_3dmaxsize());
    dw_state_queryrange(DW_RANGE_POINT_SIZE, limits.point_size_range);
    dw_state_queryrange(DW_RANGE_LINE_WIDTH, limits.line_width_range);
    dw_gpushader_supportedvalues(DW_SHADER_VERTEX, &limits.vertex_attributes,
                                 &limits.vertex_constants, &limits.vertex_texture_units);
    dw_gpushader_supportedvalues(DW_SHADER_FRAGMENT, &limits.varying_vectors,
                                 &limits.fragment_constants, &limits.fragment_texture_units);
}

// After a failure, tear_down frees whatever was made.
bool set_up(es2_context& ctx, es2_context* share) {
    const OsLock lock(es2_global_mutex);
    truncate_shader_dumps(*ctx.settings);
    ctx.backend = dw_context_create(ctx.node->device, ctx.settings, &ctx.backend_id, ctx.node);
    if (!ctx.backend) return false;

    query_limits(ctx.limits);
    es2_framebuffer_state_init(ctx);
    es2_perfmon_state_init(ctx);
    if (!init_vertex_state(ctx) || !es2_texture_state_init(ctx)) return false;
    push_default_state(ctx);

    ctx.shared = share ? join_share_group(*share->shared) : create_share_group();
    return ctx.shared != nullptr;
}

void tear_down(es2_context& ctx) {
    const OsLock lock(es2_global_mutex);
    ctx.dying = true;
    if (ctx.shared) {
        end_active_monitor(ctx);
        release_buffer_bindings(ctx);
        release_framebuffer_bindings(ctx);
        release_texture_bindings(ctx);
        release_current_program(ctx);
        leave_share_group(ctx);
    }
    es2_texture_state_free(ctx);
    if (ctx.backend) dw_context_destroy(ctx.backend);
}

}  // namespace

es2_context* create_context(es2_context* share, void* display, uint32_t device, int tls_index,
                            const egl_client_callbacks& callbacks) {
    OsPtr<es2_context> ctx = os_make<es2_context>();
    if (!ctx || !add_node(*ctx, device, display)) return nullptr;
    ctx->callbacks = callbacks;
    ctx->settings = get_panel_settings();
    ctx->tls_index = tls_index;
    ctx->bypass = Bypass::from_environment();
    if (!set_up(*ctx, share)) {
        destroy_context(ctx.release());
        return nullptr;
    }
    if (share) await_unlocked_calls(*ctx->shared);
    return ctx.release();
}

void destroy_context(es2_context* ctx) {
    es2_contexts.forget(ctx);
    withdraw(*ctx);
    if (ctx->counted_by_tools) release_tracing_shim();
    tear_down(*ctx);
    // Last, because the global mutex goes with the last node.
    remove_node(*ctx);
    os_delete(ctx);
}

void select_context(es2_context& ctx) { es2_contexts.select(ctx, ctx.tls_index); }

K17_API void ygl2SetGuestContext(void* context) {
    es2_contexts.exchange_guest(static_cast<es2_context*>(context));
}

void set_context_surfaces(es2_context& ctx, es2_surface* draw, es2_surface* read) {
    const std::scoped_lock lock(es2_contexts.list_mutex());
    ctx.draw_surface = draw;
    ctx.read_surface = read;
}

// No thread has the surface current any more, but a context that drew into it may still be
// selected through a slot of es1core's: its back end gives up the surface's buffers too.
void forget_surface(const es2_surface& surface) {
    const std::scoped_lock lock(es2_contexts.list_mutex());
    for (const es2_context_node* node = es2_context_list; node; node = node->next) {
        es2_context& ctx = *node->context;
        if (ctx.draw_surface == &surface) {
            ctx.draw_surface = nullptr;
            if (!ctx.draws_offscreen() && ctx.backend)
                dw_context_setrendertargets(ctx.backend, nullptr, nullptr, nullptr);
        }
        if (ctx.read_surface == &surface) ctx.read_surface = nullptr;
    }
}

void es2_set_error(GLenum code) {
    es2_context* ctx = current_context();
    if (ctx && ctx->error == GL_NO_ERROR) ctx->error = code;
}

K17_API GLenum ygl2DrvAPI_glGetError() {
    es2_context* ctx = current_context();
    return ctx ? std::exchange(ctx->error, GL_NO_ERROR) : GL_INVALID_OPERATION;
}

K17_API GLenum ygl2ToolsExchangeError(GLenum error) {
    es2_context* ctx = current_context();
    return ctx ? std::exchange(ctx->error, error) : GL_NO_ERROR;
}

K17_API void ygl2DrvAPI_glFlush() {
    if (es2_context* ctx = entry_context()) dw_resolve(ctx->backend, DW_RESOLVE_FLUSH);
}

K17_API void ygl2DrvAPI_glFinish() {
    if (es2_context* ctx = entry_context()) dw_resolve(ctx->backend, DW_RESOLVE_FINISH);
}

}  // namespace k17::es2
