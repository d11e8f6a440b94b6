// What every EGL entry starts with: a running driver, the thread's state and a cleared error.
#pragma once

#include "k17/one_of.h"
#include "records.h"

namespace k17::egl {

using k17::is_one_of;  // for the entries, which stand outside the namespace

// Converts to the failure value of any entry: EGL_FALSE or a null handle.
struct Failure {
    operator EGLBoolean() const { return EGL_FALSE; }
    template <typename T>
    operator T*() const {
        return nullptr;
    }
};

// Keeps the driver from being torn down for as long as it lives, and carries out a teardown that
// was waiting for it. Declare it before any Ref.
class Call {
public:
    // Passive calls neither make a thread state nor clear the error.
    enum Mode { Active, Passive };

    explicit Call(Mode mode = Active);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool started() const { return started_; }
    // False when the driver cannot start, or the thread has no state.
    explicit operator bool() const { return thread_ != nullptr; }
    egl_thread_state& thread() const { return *thread_; }

    Failure fail(EGLint error) const;

    // Each makes the result the thread's current display. The last two record why there is none.
    egl_display* find_display(EGLDisplay handle);
    egl_display* valid_display(EGLDisplay handle);
    egl_display* initialized_display(EGLDisplay handle);

    // The display checks and the lookup in one; these record the error too.
    Ref<egl_surface> surface(EGLDisplay display, EGLSurface handle);
    Ref<egl_context> context(EGLDisplay display, EGLContext handle);

private:
    bool started_ = false;
    egl_thread_state* thread_ = nullptr;
    Ref<egl_display> display_;
};

// Marks a stretch in which a client library works on the thread's surfaces at EGL's request. If it
// draws there, its request to follow a resized window must not replace them under EGL's feet.
class ClientCall {
public:
    explicit ClientCall(egl_thread_state& thread) : thread_(thread) { ++thread_.client_calls; }
    ~ClientCall() { --thread_.client_calls; }
    ClientCall(const ClientCall&) = delete;
    ClientCall& operator=(const ClientCall&) = delete;

private:
    egl_thread_state& thread_;
};

// The calling thread's state, or null when it has none. Takes no lock.
egl_thread_state* egl_current_thread_state();
// Without a state, any error is remembered as EGL_BAD_ALLOC.
void egl_set_error(EGLint error, egl_thread_state* state);
// Frees the calling thread's state, unless it is the first thread's.
void forget_thread();

bool is_started();
// Both need the global lock.
egl_globals* egl_global_init();
void tear_down_if_unused();

}  // namespace k17::egl
