// Per-thread state and errors, and the lookups with which entries begin.
#include "call.h"

#include "object_list.h"

namespace k17::egl {
namespace {

// Every entry looks here, so the loader is not asked each time where the thread's copy lies.
[[gnu::tls_model("initial-exec")]] constinit thread_local egl_thread_state* this_thread = nullptr;

// Needs the global lock.
egl_thread_state* make_thread_state() {
    egl_thread_state* state = &globals.first_thread;
    if (state->thread_id != 0) {
        state = os_new<egl_thread_state>();
        if (!state) return nullptr;
        state->next = std::exchange(globals.threads, state);
    }
    // Asking for the identifier also signs the thread up for its detach notification.
    state->thread_id = os_thread_getid();
    return state;
}

bool take_fallback_error() {
    uint32_t caller = os_thread_getid();
    return globals.fallback_thread.compare_exchange_strong(caller, 0);
}

}  // namespace

egl_thread_state* egl_current_thread_state() { return this_thread; }

void egl_set_error(EGLint error, egl_thread_state* state) {
    if (!state) {
        globals.fallback_thread = os_thread_getid();
        return;
    }
    state->error = error;
    if (globals.fallback_thread == state->thread_id) take_fallback_error();
}

void forget_thread() {
    if (!this_thread || this_thread == &globals.first_thread) return;
    const GlobalLock lock;
    unlink_node(globals.threads, this_thread);
    os_delete(std::exchange(this_thread, nullptr));
}

Call::Call(Mode mode) {
    const GlobalLock lock;
    started_ = egl_global_init() != nullptr;
    if (!started_) return;
    ++globals.active_calls;
    if (mode == Active) {
        if (!this_thread) this_thread = make_thread_state();
        egl_set_error(EGL_SUCCESS, this_thread);
    }
    thread_ = this_thread;
}

Call::~Call() {
    if (!started_) return;
    display_ = nullptr;
    const GlobalLock lock;
    --globals.active_calls;
    tear_down_if_unused();
}

Failure Call::fail(EGLint error) const {
    egl_set_error(error, thread_);
    return {};
}

egl_display* Call::find_display(EGLDisplay handle) {
    if (!thread_) return nullptr;
    Ref<egl_display> found;
    {
        const GlobalLock lock;
        thread_->display = handle ? find_node(globals.displays, handle_value(handle)) : nullptr;
        found = thread_->display;
    }
    display_ = std::move(found);
    return display_.get();
}

egl_display* Call::valid_display(EGLDisplay handle) {
    egl_display* display = find_display(handle);
    if (!display && thread_) return fail(EGL_BAD_DISPLAY);
    return display;
}

egl_display* Call::initialized_display(EGLDisplay handle) {
    egl_display* display = valid_display(handle);
    if (display && !is_initialized(*display)) return fail(EGL_NOT_INITIALIZED);
    return display;
}

Ref<egl_surface> Call::surface(EGLDisplay display, EGLSurface handle) {
    if (!initialized_display(display)) return {};
    Ref<egl_surface> found = find_object(display_->surfaces, handle_value(handle));
    if (!found) fail(EGL_BAD_SURFACE);
    return found;
}

Ref<egl_context> Call::context(EGLDisplay display, EGLContext handle) {
    if (!initialized_display(display)) return {};
    Ref<egl_context> found = find_object(display_->contexts, handle_value(handle));
    if (!found) fail(EGL_BAD_CONTEXT);
    return found;
}

}  // namespace k17::egl

using namespace k17::egl;

EGLint yeglDrvAPI_eglGetError() {
    const Call call(Call::Passive);
    if (!call.started() || take_fallback_error()) return EGL_BAD_ALLOC;
    return call ? std::exchange(call.thread().error, EGL_SUCCESS) : EGL_SUCCESS;
}
