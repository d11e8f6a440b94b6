// An OpenVG context is an engine context and a private OpenGL ES 1.1 context to draw through.
#include <GLES/gl.h>

#include "binding.h"
#include "k17/os_scoped.h"

using namespace k17::vg;

namespace {

constexpr int32_t kDepthBits = 24;
constexpr int32_t kStencilBits = 8;
// The texture that the engine draws its tiles with. No glGenTextures gets as far as this name, so
// finding it bound shows that GL calls still reach an OpenVG context.
constexpr int32_t kEngineTexture = 0x7F564700;

struct Current {
    vg_context_wrapper* wrapper;
    vg_surface* surface;
};

Current current_of_thread() {
    const void* named = os_tls_read(binding.vg_slot);
    std::lock_guard lock(binding.lock);
    for (vg_context_wrapper* wrapper = binding.wrappers; wrapper; wrapper = wrapper->next) {
        if (wrapper == named && wrapper->thread == os_thread_getid())
            return {wrapper, wrapper->current_surface};
    }
    return {};
}

bool bind_es(vg_context_wrapper& wrapper, const egl_surface_desc& descriptor) {
    os_tls_write(binding.es_slot, wrapper.es_context);
    os_tls_write(binding.vg_slot, &wrapper);
    if (binding.es.make_current(wrapper.es_context, &descriptor, &descriptor) != 0) return false;
    VG_ES_ENTRY(glBindTexture)(GL_TEXTURE_2D, kEngineTexture);
    return true;
}

bool has_gl_entries() {
    int32_t texture = 0;
    binding.es.get_integer(kClientQueryBoundTexture, &texture);
    return texture == kEngineTexture;
}

void record_current(vg_context_wrapper& wrapper, vg_surface* surface) {
    std::lock_guard lock(binding.lock);
    wrapper.thread = os_thread_getid();
    wrapper.current_surface = surface;
}

bool try_make_resident(const vg_surface& surface, Residency where) try {
    make_resident(surface.drawable->image, where);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

}  // namespace

Context* vg_port_current_context() {
    const vg_context_wrapper* wrapper = current_of_thread().wrapper;
    return wrapper ? wrapper->engine_context : nullptr;
}

// The thread may have made an OpenGL ES context current since, which then has the GL entries.
// Binding again is the exception, as it starts over at the first colour buffer.
bool vg_port_bind_surface(const Image* image) {
    const auto [wrapper, surface] = current_of_thread();
    return surface && image->surface == surface &&
           (has_gl_entries() || bind_es(*wrapper, surface->descriptor));
}

// EGL lets one thread at a time use a context, and that is all the locking there is.
void vg_port_lock() {}
void vg_port_unlock() {}

int vg_port_image_is_target(const Image*) { return 0; }

void detach_surface(const vg_surface* surface, const vg_context_wrapper* except) {
    std::lock_guard lock(binding.lock);
    for (vg_context_wrapper* wrapper = binding.wrappers; wrapper; wrapper = wrapper->next) {
        if (wrapper != except && wrapper->current_surface == surface)
            wrapper->current_surface = nullptr;
    }
}

void* vg_client_create_context(void* share, uint32_t device, const egl_client_callbacks* callbacks,
                               uint32_t* backend_id) {
    auto wrapper = k17::os_make<vg_context_wrapper>();
    if (!wrapper) return nullptr;
    wrapper->es_context =
        binding.es.create_context(nullptr, nullptr, device, binding.es_slot, callbacks, backend_id);
    if (!wrapper->es_context) return nullptr;
    try {
        wrapper->engine_context = create_context(
            share ? static_cast<vg_context_wrapper*>(share)->engine_context : nullptr);
    } catch (const std::bad_alloc&) {
        binding.es.destroy_context(wrapper->es_context);
        return nullptr;
    }
    std::lock_guard lock(binding.lock);
    wrapper->next = std::exchange(binding.wrappers, wrapper.get());
    return wrapper.release();
}

void vg_client_destroy_context(void* context) {
    const k17::OsPtr<vg_context_wrapper> wrapper(static_cast<vg_context_wrapper*>(context));
    if (!wrapper) return;
    {
        std::lock_guard lock(binding.lock);
        vg_context_wrapper** link = &binding.wrappers;
        while (*link != wrapper.get()) link = &(*link)->next;
        *link = wrapper->next;
    }
    destroy_context(wrapper->engine_context);
    binding.es.destroy_context(wrapper->es_context);
    if (os_tls_read(binding.vg_slot) != context) return;
    os_tls_write(binding.vg_slot, nullptr);
    os_tls_write(binding.es_slot, nullptr);
}

int vg_client_make_current(void* context, egl_surface_desc* descriptor) {
    auto& wrapper = *static_cast<vg_context_wrapper*>(context);
    auto* surface = static_cast<vg_surface*>(descriptor->vg_surface);
    const Current old = current_of_thread();
    if (old.surface && (old.surface != surface || old.wrapper != &wrapper))
        try_make_resident(*old.surface, Residency::Host);
    if (!surface) return 0;

    descriptor->gl_surface = surface->es_surface;
    if (!prepare_drawable(*surface, *descriptor)) return 0;
    if (descriptor->stencil_size != kStencilBits) {
        descriptor->depth_size = kDepthBits;
        descriptor->stencil_size = kStencilBits;
    }
    detach_surface(surface, &wrapper);
    surface->descriptor = *descriptor;
    const bool bound = bind_es(wrapper, *descriptor);
    set_targets(*wrapper.engine_context, surface->drawable);
    record_current(wrapper, surface);
    return bound;
}

void vg_client_swap(void* context, uint32_t mode, int32_t* next_index) {
    const auto [wrapper, surface] = current_of_thread();
    if (wrapper != context || !surface) return;
    const std::shared_ptr<Image> image = surface->drawable->image;
    if (!try_make_resident(*surface, Residency::Surface) || !vg_port_bind_surface(image.get()))
        return;
    binding.es.swap(wrapper->es_context, mode, next_index);
    // The buffer that takes the frame's place holds an older one.
    image->residency = Residency::Host;
}
