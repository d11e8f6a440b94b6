// The table through which eglcore and vgcore drive this library. Most of it is es2core's.
#include <mutex>

#include "core/context.h"
#include "core/dispatch.h"
#include "core/error_probe.h"

namespace k17::es1 {
namespace {

// Set by the first getter call that finds es2core, and constant from then on.
constinit std::mutex load_mutex;
constinit client_api_table es2_client_table = {};
constinit os_lib_handle* es2_module = nullptr;
using GuestSetter = void (*)(void* es2_context);
constinit GuestSetter es2_set_guest = nullptr;

// Where es2core finds its current context: our caller's slot holds the ES 1.1 one.
constinit int es1_private_tls = -1;

bool load_es2core() {
    const std::scoped_lock lock(load_mutex);
    if (es2_client_table.create_context) return true;
    if (es1_private_tls < 0) es1_private_tls = os_tls_alloc();
    if (!es2_module) es2_module = os_lib_map("es2core.dll");
    if (es1_private_tls < 0 || !es2_module) return false;
    es2_set_guest =
        reinterpret_cast<GuestSetter>(os_lib_getaddr(es2_module, "ygl2SetGuestContext"));
    if (void* getter = os_lib_getaddr(es2_module, "ogl2GetClientAPIFunctions"))
        reinterpret_cast<client_api_getter>(getter)(&es2_client_table);
    return es2_client_table.create_context != nullptr;
}

void* unwrap(void* context) {
    return context ? static_cast<es1_context*>(context)->es2_context : nullptr;
}

void* create(void* share, void* display, uint32_t device, uint32_t tls_index,
             const egl_client_callbacks* callbacks, uint32_t* backend_id) {
    void* es2_context = es2_client_table.create_context(unwrap(share), display, device,
                                                        es1_private_tls, callbacks, backend_id);
    if (!es2_context) return nullptr;
    es1_context* ctx = es1_alloc_context();
    if (!ctx) {
        es2_client_table.destroy_context(es2_context);
        return nullptr;
    }
    ctx->es2_module = es2_module;
    ctx->es2_context = es2_context;
    ctx->es1_tls_from_egl = static_cast<int>(tls_index);
    return ctx;
}

void destroy(void* context) {
    void* es2_context = unwrap(context);
    es1_destroy_context(static_cast<es1_context*>(context));
    es2_client_table.destroy_context(es2_context);
}

int make_current(void* context, const egl_surface_desc* draw, const egl_surface_desc* read) {
    es1_context& ctx = *static_cast<es1_context*>(context);
    void* const previous = os_tls_read(es1_private_tls);
    if (!is_guest(ctx)) os_tls_write(es1_private_tls, ctx.es2_context);
    if (es2_client_table.make_current(ctx.es2_context, draw, read) == 0)
        return es1_context_make_current(ctx, draw, read) ? 0 : -1;
    // When the surfaces are refused, the thread keeps the context that it had.
    os_tls_write(es1_private_tls, previous);
    return -1;
}

void get_integer(int code, int32_t* value) {
    glGetIntegerv(code == kClientQueryBoundTexture ? GL_TEXTURE_BINDING_2D : code, value);
}

void viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    ctx->viewport = {x, y, width, height};
    es2_client_table.viewport(x, y, width, height);
}

int bind_tex_image(void* context, const void* pixels, int32_t width, int32_t height, int selector,
                   int32_t level, int mipmap) {
    int result = 0;
    const auto upload = [&] {
        result = es2_client_table.bind_tex_image(unwrap(context), pixels, width, height, selector,
                                                 level, mipmap);
    };
    es1_context* ctx = current_context();
    // The result only says whether there was a context; a refused image shows in the error.
    if (!ctx) {
        upload();
    } else if (ErrorProbe probe; probe.accepts(upload) && result) {
        const GLenum format = selector == kClientTexImageRgb ? GL_RGB : GL_RGBA;
        record_base_image(*ctx, GL_TEXTURE_2D, width, height, format);
    }
    return result;
}

// A slot of es2core's whose first argument is the context.
template <auto Slot, class... Arguments>
auto unwrapped(void* context, Arguments... arguments) {
    return (es2_client_table.*Slot)(unwrap(context), arguments...);
}

void* identity(void* value) { return value; }

}  // namespace

K17_API void* yglExchangeGuestContext(void* context) {
    if (es2_set_guest) es2_set_guest(unwrap(context));
    return exchange_guest(static_cast<es1_context*>(context));
}

K17_API void oglGetClientAPIFunctions(client_api_table* table) {
    if (!table || !load_es2core()) return;
    using Table = client_api_table;
    *table = {
        .create_context = create,
        .destroy_context = destroy,
        .make_current = make_current,
        .lose_current = identity,
        .update_surface = identity,
        .flush = es2_client_table.flush,
        .finish = es2_client_table.finish,
        .get_integer = get_integer,
        .scissor = es2_client_table.scissor,
        .viewport = viewport,
        .bind_tex_image = bind_tex_image,
        .release_tex_image = [](void* context, uint32_t, int32_t) { return context; },
        .texture_in_use = [](void*, uint32_t) { return 0; },
        .constant_zero = [] { return 0; },
        .get_proc_address = es1_lookup_entry,
        .get_buffer_index = unwrapped<&Table::get_buffer_index, int32_t*>,
        .set_claim_buffer = unwrapped<&Table::set_claim_buffer, claim_buffer_fn>,
        .swap = unwrapped<&Table::swap, uint32_t, int32_t*>,
        .alloc_surface = es2_client_table.alloc_surface,
        .free_surface = es2_client_table.free_surface,
        .surface_layout = es2_client_table.surface_layout,
        .alloc_graphics_memory = unwrapped<&Table::alloc_graphics_memory, uint32_t, pvl_memdesc*>,
    };
}

}  // namespace k17::es1
