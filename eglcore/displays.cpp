// Displays: finding, initialising, terminating and querying them.
#include "displays.h"

#include "api_lists.h"
#include "object_list.h"

namespace k17::egl {
namespace {

constexpr EGLint kMajorVersion = 1;
constexpr EGLint kMinorVersion = 3;

// Keeps the tracing shim's count of users in step with the displays' initialised flags.
constinit std::mutex initialization_mutex;

// The reference of the list, when the display has nothing left to be listed for. Needs the global
// lock.
Ref<egl_display> remove_if_unused(egl_display& display) {
    if (!display.listed || display.initialized || display.surfaces.head || display.contexts.head)
        return {};
    for (egl_thread_state* thread = globals.threads; thread; thread = thread->next)
        if (thread->display == &display) thread->display = nullptr;
    display.listed = false;
    unlink_node(globals.displays, &display);
    return Ref<egl_display>::adopt(&display);
}

// What is current somewhere survives until it is released, and keeps the display's handle valid.
void terminate(egl_display& display) {
    {
        const GlobalLock lock;
        display.initialized = false;
    }
    const auto destroy = [](auto& object) {
        mark_dead(object);
        return true;
    };
    for_each_object(display.surfaces, destroy);
    for_each_object(display.contexts, destroy);
    const GlobalLock lock;
    remove_if_unused(display);  // the caller still holds a reference
}

Ref<egl_display> first_initialized_display() {
    const GlobalLock lock;
    egl_display* display = globals.displays;
    while (display && !display->initialized) display = display->next;
    return display;
}

}  // namespace

void terminate_all_displays() {
    while (const Ref<egl_display> display = first_initialized_display()) terminate(*display);
}

void remove_unused_displays() {
    const GlobalLock lock;
    for (egl_display* display = globals.displays; display;)
        remove_if_unused(*std::exchange(display, display->next));
}

}  // namespace k17::egl

using namespace k17::egl;

EGLDisplay yeglDrvAPI_eglGetDisplay(EGLNativeDisplayType display_id) {
    const Call call;
    if (!call) return EGL_NO_DISPLAY;
    const uintptr_t handle = handle_value(display_id) + 1;
    const GlobalLock lock;
    if (!find_node(globals.displays, handle)) {
        Ref<egl_display> display = k17::os_new<egl_display>();
        if (!display) return call.fail(EGL_BAD_ALLOC);
        display->handle = handle;
        std::ranges::copy(globals.devices, display->devices);
        display->next = globals.displays;
        globals.displays = display.release();
    }
    return to_handle(handle);
}

EGLBoolean yeglDrvAPI_eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
    Call call;
    egl_display* display = call.valid_display(dpy);
    if (!display) return EGL_FALSE;
    if (major) *major = kMajorVersion;
    if (minor) *minor = kMinorVersion;

    const std::scoped_lock initialization(initialization_mutex);
    {
        const GlobalLock lock;
        if (!display->listed) return call.fail(EGL_BAD_DISPLAY);
        if (std::exchange(display->initialized, true)) return EGL_TRUE;
        globals.teardown = Teardown::NotWanted;
    }
    start_tracing(dpy);
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglTerminate(EGLDisplay dpy) {
    Call call;
    egl_display* display = call.valid_display(dpy);
    if (!display) return EGL_FALSE;

    const std::scoped_lock initialization(initialization_mutex);
    if (!is_initialized(*display)) return EGL_TRUE;
    stop_tracing(dpy);
    terminate(*display);
    const GlobalLock lock;
    globals.teardown = Teardown::UnloadLibraries;
    return EGL_TRUE;
}

const char* yeglDrvAPI_eglQueryString(EGLDisplay dpy, EGLint name) {
    Call call;
    if (!call.initialized_display(dpy)) return nullptr;
    switch (name) {
    case EGL_VENDOR:
        return "Tarvix, Inc";
    case EGL_VERSION:
        return "1.3 Internal version 1.4.1";
    case EGL_EXTENSIONS:
        // Applications search for names with a blank after them, so the last one keeps its own.
        return "eglCreatePbufferFromClientBuffer EGL_BRENNIC_shared_image EGL_KHR_image ";
    case EGL_CLIENT_APIS:
        return "OpenGL_ES OpenVG";
    default:
        return call.fail(EGL_BAD_PARAMETER);
    }
}

EGLBoolean yeglDrvAPI_eglQueryDisplay(EGLDisplay dpy, EGLint name, EGLint* value) {
    Call call;
    const egl_display* display = call.valid_display(dpy);
    if (!display) return EGL_FALSE;
    if (!value) return call.fail(EGL_BAD_PARAMETER);
    if (name == EGL_DISPLAY_SWAP_INTERVAL_BRENNIC)
        *value = 0;  // only the display driver knows it
    else if (name == EGL_DISPLAY_INITIALIZED_BRENNIC)
        *value = is_initialized(*display);
    else
        return call.fail(EGL_BAD_ATTRIBUTE);
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglGetDisplays(EGLDisplay* displays, EGLint size, EGLint* num) {
    const Call call;
    return call && enumerate(call, globals.displays, displays, size, num);
}

EGLDisplay yeglDrvAPI_eglGetCurrentDisplay() {
    const Call call;
    if (!call) return EGL_NO_DISPLAY;
    const GlobalLock lock;
    const egl_display* display = call.thread().display;
    return display ? to_handle(display->handle) : EGL_NO_DISPLAY;
}
