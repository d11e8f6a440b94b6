// Binding contexts and surfaces to threads, and releasing them.
//
// The new objects are claimed before the client library hears of them, and the old ones given up
// only after it has accepted: no other thread can take either while the outcome is open.
#include "make_current.h"

#include "client_libraries.h"
#include "object_list.h"
#include "surface_memory.h"
#include "tex_image.h"

namespace k17::egl {
namespace {

bool prepare_gl_surface(const egl_context& context, egl_surface& surface) {
    if (!surface.gl_surface) surface.gl_surface = context.es->alloc_surface();
    return surface.gl_surface != nullptr;
}

bool egl_make_current_gl(const Binding& binding) {
    const auto& [context, draw, read] = binding;
    if (!prepare_gl_surface(*context, *draw) || !prepare_gl_surface(*context, *read)) return false;
    if (!egl_surface_buffers(*context, *draw) || !egl_surface_buffers(*context, *read)) {
        const egl_surface_desc none = {};
        if (context->es->make_current(context->client, &none, &none) != 0) return false;
    }
    const egl_surface_desc draw_desc = egl_fill_surface_desc(*draw);
    const egl_surface_desc read_desc = egl_fill_surface_desc(*read);
    return context->es->make_current(context->client, &draw_desc, &read_desc) == 0;
}

bool egl_make_current_vg(const egl_context& context, egl_surface& surface) {
    egl_surface_desc desc = {};
    if (!egl_surface_buffers(context, surface)) {
        context.vg->make_current(context.client, &desc);
        return false;
    }
    if (!surface.vg_surface) surface.vg_surface = context.vg->alloc_surface();
    desc = egl_fill_surface_desc(surface);
    if (!context.vg->make_current(context.client, &desc)) return false;
    return !surface.vg_image || context.vg->bind_image_target(context.client, surface.vg_image);
}

bool bind_in_client(const Binding& binding) {
    const ObjectLock surfaces(binding.draw, binding.read);
    const bool accepted = binding.context->is_vg()
                              ? egl_make_current_vg(*binding.context, *binding.draw)
                              : egl_make_current_gl(binding);
    if (!accepted) return false;
    for (egl_surface* surface : {binding.draw, binding.read})
        if (surface) free_buffers(surface->replaced_buffers);
    return true;
}

// Needs the global lock.
bool is_available(const DisplayObject* object, const egl_thread_state& thread) {
    return !object || object->bound_thread == 0 || object->bound_thread == thread.thread_id;
}

bool is_context_available(const egl_context& context, const egl_thread_state& thread) {
    const GlobalLock lock;
    return is_available(&context, thread);
}

EGLint claim(const Binding& binding, const egl_thread_state& thread) {
    const std::array<DisplayObject*, 3> objects = {binding.context, binding.draw, binding.read};
    const GlobalLock lock;
    for (const DisplayObject* object : objects) {
        // Another thread may have destroyed it since the lookup.
        if (object && !object->listed)
            return object == binding.context ? EGL_BAD_CONTEXT : EGL_BAD_SURFACE;
        if (!is_available(object, thread)) return EGL_BAD_ACCESS;
    }
    for (DisplayObject* object : objects) {
        if (!object) continue;
        ++object->header.count;
        object->bound_thread = thread.thread_id;
    }
    return EGL_SUCCESS;
}

// Destroys a dead object with its last binding. Answers whether a live one has lost its last.
template <typename Object>
bool drop_binding(Object& object) {
    Ref<Object> retired;  // dropped after the lock
    const GlobalLock lock;
    if (--object.header.count > 0) return false;
    object.bound_thread = 0;
    retired = retire_if_unused(object);
    return !retired;
}

Ref<egl_context> image_owner(const egl_surface& surface) {
    const GlobalLock lock;
    return find_node(surface.display->contexts.head, surface.vg_image_owner);
}

void drop_surface_binding(const Ref<egl_surface>& surface) {
    if (!surface || !drop_binding(*surface) || !surface->vg_image) return;
    if (const Ref<egl_context> owner = image_owner(*surface))
        owner->vg->unbind_image_target(owner->client, surface->vg_image);
}

// For a binding that the client library never accepted: nothing is unbound there.
void unclaim(const Binding& binding) {
    drop_binding(*binding.context);
    for (egl_surface* surface : {binding.draw, binding.read})
        if (surface) drop_binding(*surface);
}

// An OpenVG context refers to its surface until it is destroyed, so there the context goes first.
void give_up(const Binding& binding) {
    if (!binding.context) return;
    const bool context_first = binding.context->is_vg();
    if (context_first) drop_binding(*binding.context);
    drop_surface_binding(binding.draw);
    drop_surface_binding(binding.read);
    if (!context_first) drop_binding(*binding.context);
}

// An image that its owner is using cannot be drawn into. Otherwise the new context becomes owner.
bool take_over_image(egl_surface& surface, const egl_context& context) {
    const Ref<egl_context> owner = image_owner(surface);
    if (context.vg->image_in_use(owner ? owner->client : nullptr, surface.vg_image)) return false;
    const GlobalLock lock;
    surface.vg_image_owner = context.handle;
    return true;
}

EGLint check_binding(const Binding& wanted, const egl_thread_state& thread) {
    const egl_context& context = *wanted.context;
    const auto surfaces = {wanted.draw, wanted.read};
    if (context.is_vg() && wanted.draw != wanted.read) return EGL_BAD_MATCH;
    for (const egl_surface* surface : surfaces)
        if (surface->config_id != context.config_id) return EGL_BAD_MATCH;
    if (!is_context_available(context, thread)) return EGL_BAD_ACCESS;
    for (const egl_surface* surface : surfaces)
        if ((context.is_vg() ? thread.gl : thread.vg).uses(surface)) return EGL_BAD_ACCESS;
    for (egl_surface* surface : surfaces)
        if (is_held_by_texture(*surface)) return EGL_BAD_SURFACE;
    for (const egl_surface* surface : surfaces)
        if (!surface->is_pbuffer() && !native_extent(*surface))
            return surface->is_window() ? EGL_BAD_NATIVE_WINDOW : EGL_BAD_NATIVE_PIXMAP;
    return EGL_SUCCESS;
}

// `incoming` is null for a release, which waits for the contexts of both APIs.
void finish_outgoing(const egl_thread_state& thread, const egl_context* incoming) {
    const egl_context* gl = thread.gl.context;
    if (gl && !(incoming && incoming->is_vg())) {
        gl->es->flush();
        gl->es->finish();
    }
    const egl_context* vg = thread.vg.context;
    if (!vg || (incoming && !incoming->is_vg())) return;
    if (incoming && incoming->lock.get() == vg->lock.get())
        vg->vg->finish_context(vg->client);
    else
        vg->vg->finish();
}

EGLint enter_gl(const Binding& binding) {
    void* previous = os_tls_read(globals.gl_slot);
    os_tls_write(globals.gl_slot, binding.context->client);
    if (!bind_in_client(binding)) {
        os_tls_write(globals.gl_slot, previous);
        return EGL_BAD_ALLOC;
    }
    return EGL_SUCCESS;
}

// Once the old binding is gone, so that whatever its release does comes before.
void set_first_viewport(const Binding& binding) {
    egl_context& context = *binding.context;
    const ObjectLock share_group(&context);
    if (std::exchange(context.viewport_set, true)) return;
    context.es->viewport(0, 0, binding.draw->width, binding.draw->height);
    context.es->scissor(0, 0, binding.draw->width, binding.draw->height);
}

EGLint enter_vg(const Binding& binding) {
    if (binding.draw->vg_image && !take_over_image(*binding.draw, *binding.context))
        return EGL_BAD_ACCESS;
    return bind_in_client(binding) ? EGL_SUCCESS : EGL_BAD_ALLOC;
}

EGLint enter(const Binding& binding) {
    egl_context& context = *binding.context;
    const ObjectLock share_group(&context);
    const EGLint error = context.is_vg() ? enter_vg(binding) : enter_gl(binding);
    if (error == EGL_SUCCESS && binding.draw->is_window()) context.window_rebound = true;
    return error;
}

void replace_binding(egl_thread_state& thread, Binding& current, const Binding& replacement) {
    Binding old;
    {
        const GlobalLock lock;
        old = std::exchange(current, replacement);
        if (!thread.gl.context && !thread.vg.context) thread.display = nullptr;
    }
    give_up(old);
}

EGLint bind(egl_thread_state& thread, Binding wanted) {
    const ClientCall client_call(thread);
    finish_outgoing(thread, wanted.context);
    if (const EGLint error = check_binding(wanted, thread); error != EGL_SUCCESS) return error;
    const bool is_vg = wanted.context->is_vg();
    if (is_vg) wanted.read = nullptr;
    if (const EGLint error = claim(wanted, thread); error != EGL_SUCCESS) return error;

    if (const EGLint error = enter(wanted); error != EGL_SUCCESS) {
        unclaim(wanted);
        return error;
    }
    replace_binding(thread, is_vg ? thread.vg : thread.gl, wanted);
    if (!is_vg) set_first_viewport(wanted);
    return EGL_SUCCESS;
}

void release(egl_thread_state& thread, EGLenum api) {
    const ClientCall client_call(thread);
    finish_outgoing(thread, nullptr);
    const bool is_vg = api == EGL_OPENVG_API;
    os_tls_write(is_vg ? globals.vg_slot : globals.gl_slot, nullptr);
    replace_binding(thread, is_vg ? thread.vg : thread.gl, {});
}

bool follows_window(const egl_surface& surface) {
    const ObjectLock lock(&surface);
    return surface.resize_mode == EGL_RESIZE_FOLLOW_WINDOW_BRENNIC;
}

}  // namespace

bool refresh_surface(egl_thread_state& thread, egl_surface& surface) {
    const ClientCall client_call(thread);
    if (thread.gl.uses(&surface)) return bind_in_client(thread.gl);
    if (thread.vg.uses(&surface)) return bind_in_client(thread.vg);
    return true;
}

// This runs before draws, so it stays clear of the global lock: what is current cannot go away.
bool follow_window(egl_thread_state& thread, const Binding& binding) {
    egl_surface& surface = *binding.draw;
    if (!surface.is_window() || !has_been_resized(surface) || !follows_window(surface)) return true;

    const ClientCall client_call(thread);
    finish_rendering(*binding.context);
    if (refresh_surface(thread, surface)) return true;
    egl_set_error(EGL_BAD_ALLOC, &thread);
    return false;
}

int egl_revalidate_window() {
    egl_thread_state* thread = egl_current_thread_state();
    if (!thread) return 0;
    if (thread->client_calls > 0) return 1;
    const Binding& binding = thread->vg.draw ? thread->vg : thread->gl;
    egl_set_error(binding.draw ? EGL_SUCCESS : EGL_BAD_SURFACE, thread);
    return binding.draw && follow_window(*thread, binding);
}

}  // namespace k17::egl

using namespace k17::egl;

EGLBoolean yeglDrvAPI_eglMakeCurrent(EGLDisplay dpy, EGLSurface draw_handle, EGLSurface read_handle,
                                     EGLContext context_handle) {
    Call call;
    if (!call) return EGL_FALSE;
    const egl_display* display = call.find_display(dpy);
    if (!draw_handle && !read_handle && !context_handle) {
        release(call.thread(), call.thread().api);  // on any display, valid or not
        return EGL_TRUE;
    }

    if (!display) return call.fail(EGL_BAD_DISPLAY);
    const Ref<egl_context> context = find_object(display->contexts, handle_value(context_handle));
    const Ref<egl_surface> draw = find_object(display->surfaces, handle_value(draw_handle));
    const Ref<egl_surface> read = find_object(display->surfaces, handle_value(read_handle));
    if (context_handle && !context) return call.fail(EGL_BAD_CONTEXT);
    if ((read_handle && !read) || (draw_handle && !draw)) return call.fail(EGL_BAD_SURFACE);
    if (!is_initialized(*display)) return call.fail(EGL_NOT_INITIALIZED);
    if (!context || !draw || !read) return call.fail(EGL_BAD_MATCH);

    const EGLint error = bind(call.thread(), {context.get(), draw.get(), read.get()});
    if (error != EGL_SUCCESS) return call.fail(error);
    return EGL_TRUE;
}

// Every thread of the process comes here when it ends, so this neither starts the driver nor makes
// a thread state.
EGLBoolean yeglDrvAPI_eglReleaseThread() {
    if (!egl_current_thread_state() || !is_started()) return EGL_TRUE;
    const Call call;
    if (!call) return EGL_FALSE;
    release(call.thread(), EGL_OPENGL_ES_API);
    release(call.thread(), EGL_OPENVG_API);
    call.thread().api = EGL_OPENGL_ES_API;
    forget_thread();
    const GlobalLock lock;
    globals.teardown = Teardown::KeepLibraries;
    return EGL_TRUE;
}
