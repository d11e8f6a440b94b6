// The table through which eglcore and es1core drive this library.
#include <string_view>

#include "core/surface.h"

// The exported forms, which pass through the live dispatch table.
K17_API void glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES image);
K17_API void glEGLImageTargetRenderbufferStorageOES(GLenum target, GLeglImageOES image);

namespace k17::es2 {
namespace {

es2_context& context_of(void* context) { return *static_cast<es2_context*>(context); }

void* create(void* share, void* display, uint32_t device, uint32_t tls_index,
             const egl_client_callbacks* callbacks, uint32_t* backend_id) {
    es2_context* ctx = create_context(static_cast<es2_context*>(share), display, device,
                                      static_cast<int>(tls_index), *callbacks);
    if (ctx) store(backend_id, ctx->backend_id);
    return ctx;
}

void destroy(void* context) {
    if (context) destroy_context(&context_of(context));
}

int bind_surfaces(void* context, const egl_surface_desc* draw, const egl_surface_desc* read) {
    return make_current(context_of(context), *draw, *read) ? 0 : -1;
}

void* identity(void* value) { return value; }

void get_integer(int code, int32_t* value) {
    if (code == kClientQueryBoundTexture) ygl2DrvAPI_glGetIntegerv(GL_TEXTURE_BINDING_2D, value);
}

int bind_tex_image(void*, const void* pixels, int32_t width, int32_t height, int selector, int32_t,
                   int) {
    es2_context* ctx = current_context();
    if (!ctx) return 0;
    const GLenum format = selector == kClientTexImageRgb ? GL_RGB : GL_RGBA;
    // eglcore packs the rows tightly, whatever alignment the application has chosen for its own.
    const int32_t alignment = std::exchange(ctx->unpack_alignment_log2, 0);
    ygl2DrvAPI_glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE,
                            pixels);
    ctx->unpack_alignment_log2 = alignment;
    return 1;
}

client_proc get_proc_address(const char* name) {
    struct NamedEntry {
        std::string_view name;
        client_proc address;
    };
#define DRIVER(entry) \
    { #entry, reinterpret_cast < client_proc>(ygl2DrvAPI_##entry) }
#define EXPORTED(entry) \
    { #entry, reinterpret_cast < client_proc>(entry) }
    const NamedEntry entries[] = {
        DRIVER(glTexImage3DOES),
        DRIVER(glTexSubImage3DOES),
        DRIVER(glCopyTexSubImage3DOES),
        DRIVER(glCompressedTexImage3DOES),
        DRIVER(glCompressedTexSubImage3DOES),
        DRIVER(glFramebufferTexture3DOES),
        DRIVER(glGetProgramBinaryOES),
        DRIVER(glProgramBinaryOES),
        EXPORTED(glEGLImageTargetTexture2DOES),
        EXPORTED(glEGLImageTargetRenderbufferStorageOES),
        DRIVER(glGetPerfMonitorGroupsTVX),
        DRIVER(glGetPerfMonitorCountersTVX),
        DRIVER(glGetPerfMonitorGroupStringTVX),
        DRIVER(glGetPerfMonitorCounterStringTVX),
        DRIVER(glGetPerfMonitorCounterInfoTVX),
        DRIVER(glGenPerfMonitorsTVX),
        DRIVER(glDeletePerfMonitorsTVX),
        DRIVER(glSelectPerfMonitorCountersTVX),
        DRIVER(glBeginPerfMonitorTVX),
        DRIVER(glEndPerfMonitorTVX),
        DRIVER(glGetPerfMonitorCounterDataTVX),
        DRIVER(glAlphaFuncTVX),
        DRIVER(glFogfvTVX),
        DRIVER(glLogicOpTVX),
        DRIVER(glGetFixedvTVX),
        DRIVER(glActivateTileTVX),
        DRIVER(glEndTilingTVX),
    };
#undef DRIVER
#undef EXPORTED
    const NamedEntry* entry = name ? find_row(entries, &NamedEntry::name, name) : nullptr;
    return entry ? entry->address : nullptr;
}

void get_buffer_index(void* context, int32_t* index) {
    if (const es2_surface* surface = context_of(context).draw_surface)
        store(index, surface->current);
}

void set_claim_buffer(void* context, claim_buffer_fn claim) {
    if (es2_surface* surface = context_of(context).draw_surface)
        surface->color[surface->current].claim_buffer = claim;
}

void swap(void* context, uint32_t mode, int32_t* next_index) {
    swap_surface(context_of(context), mode, next_index);
}

// The byte alignment of rows and of row counts.
void surface_layout(int32_t layout[3], const egl_surface_desc* desc) {
    const int32_t bits = desc->red_size + desc->green_size + desc->blue_size + desc->alpha_size;
    layout[0] = layout[1] = bits / 8 * kSurfaceTilePixels;
    layout[2] = 0;
}

int alloc_graphics_memory(void* context, uint32_t size, pvl_memdesc* memory) {
    return dw_allocate_graphics_memory(context_of(context).backend, size, memory);
}

constexpr client_api_table kClientApi = {
    .create_context = create,
    .destroy_context = destroy,
    .make_current = bind_surfaces,
    .lose_current = identity,
    .update_surface = identity,
    .flush = ygl2DrvAPI_glFlush,
    .finish = ygl2DrvAPI_glFinish,
    .get_integer = get_integer,
    .scissor = ygl2DrvAPI_glScissor,
    .viewport = ygl2DrvAPI_glViewport,
    .bind_tex_image = bind_tex_image,
    // The texture holds a copy of the pixels: there is nothing to release, and nothing in use.
    .release_tex_image = [](void* context, uint32_t, int32_t) { return context; },
    .texture_in_use = [](void*, uint32_t) { return 0; },
    .constant_zero = [] { return 0; },
    .get_proc_address = get_proc_address,
    .get_buffer_index = get_buffer_index,
    .set_claim_buffer = set_claim_buffer,
    .swap = swap,
    .alloc_surface = [] { return os_new<es2_surface>(); },
    .free_surface = free_surface,
    .surface_layout = surface_layout,
    .alloc_graphics_memory = alloc_graphics_memory,
};

}  // namespace

K17_API void ogl2GetClientAPIFunctions(client_api_table* table) { store(table, kClientApi); }

}  // namespace k17::es2
