// An OpenVG context is an engine context and a private OpenGL ES 1.1 context to draw through.
#include "binding.h"
#include "k17/egl_driver.h"
#include "k17/es1_api.h"
#include "k17/os_scoped.h"

using namespace k17::vg;

namespace {

constexpr int32_t kDepthBits = 24;
constexpr int32_t kStencilBits = 8;

struct Current {
    vg_context_wrapper* wrapper;
    vg_surface* surface;
};

// eglcore releases a context without telling us, so the thread's slot may name a wrapper that has
// since been destroyed or gone to another thread.
Current current_of_thread() {
    auto* wrapper = static_cast<vg_context_wrapper*>(os_tls_read(binding.vg_slot));
    if (!wrapper || wrapper != eglGetContext(egl_client_api::OpenVg)) return {};
    std::lock_guard lock(binding.lock);
    return {wrapper, wrapper->current_surface};
}

// The application may have an OpenGL ES context current, so ours has the GL entries only while
// this lives.
class GuestContext {
public:
    explicit GuestContext(const vg_context_wrapper& wrapper)
        : previous_(VG_ES_ENTRY(yglExchangeGuestContext)(wrapper.es_context)) {}
    ~GuestContext() { VG_ES_ENTRY(yglExchangeGuestContext)(previous_); }
    GuestContext(const GuestContext&) = delete;
    GuestContext& operator=(const GuestContext&) = delete;

private:
    void* previous_;
};

bool bind_es(const vg_context_wrapper& wrapper, const egl_surface_desc& descriptor) {
    const GuestContext guest(wrapper);
    return binding.es.make_current(wrapper.es_context, &descriptor, &descriptor) == 0;
}

void record_current(vg_context_wrapper& wrapper, vg_surface* surface) {
    os_tls_write(binding.es_slot, wrapper.es_context);
    os_tls_write(binding.vg_slot, &wrapper);
    std::lock_guard lock(binding.lock);
    wrapper.current_surface = surface;
}

// Whether OpenGL ES, or the application through a lock, can have drawn into the surface while it
// was not current. EGL finished it when it was last left, so it holds our drawing too.
bool others_may_draw_into(const egl_surface_desc& descriptor) {
    return descriptor.surface_class == egl_surface_class::Pbuffer ||
           (descriptor.surface_class == egl_surface_class::Native && descriptor.gl_surface);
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

bool vg_port_transfer(Image& image, void (*transfer)(Image&)) {
    const auto [wrapper, surface] = current_of_thread();
    if (!surface || image.surface != surface) return false;
    const GuestContext guest(*wrapper);
    transfer(image);
    return true;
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

    const bool read_back = surface != old.surface && others_may_draw_into(*descriptor);
    // Binding starts over at the first colour buffer, so a frame in the second is out of reach.
    const bool in_second_buffer = surface->es_surface->current != 0;
    descriptor->gl_surface = surface->es_surface;
    if (!prepare_drawable(*surface, *descriptor)) return 0;
    if (descriptor->stencil_size != kStencilBits) {
        descriptor->depth_size = kDepthBits;
        descriptor->stencil_size = kStencilBits;
    }
    // When the surface is refused, EGL keeps the thread's old binding, and so do we.
    if (!bind_es(wrapper, *descriptor)) return 0;
    detach_surface(surface, &wrapper);
    end_export(*surface);
    surface->descriptor = *descriptor;
    if (read_back || in_second_buffer)
        surface->drawable->image->residency = read_back ? Residency::Surface : Residency::Host;
    set_targets(*wrapper.engine_context, surface->drawable);
    record_current(wrapper, surface);
    return 1;
}

void vg_client_swap(void* context, uint32_t mode, int32_t* next_index) {
    const auto [wrapper, surface] = current_of_thread();
    if (wrapper != context || !surface || !try_make_resident(*surface, Residency::Surface)) return;
    binding.es.swap(wrapper->es_context, mode, next_index);
    // The buffer that takes the frame's place holds an older one.
    surface->drawable->image->residency = Residency::Host;
}
