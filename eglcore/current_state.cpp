// What the calling thread has current: its bound API, the waits on its contexts, and the queries
// of its current context and surfaces.
#include "client_libraries.h"
#include "object_list.h"

namespace k17::egl {
namespace {

Ref<egl_display> current_display(const egl_thread_state& thread) {
    const GlobalLock lock;
    return thread.display;
}

}  // namespace
}  // namespace k17::egl

using namespace k17::egl;

EGLBoolean yeglDrvAPI_eglBindAPI(EGLenum api) {
    const Call call;
    if (!call) return EGL_FALSE;
    if (!is_one_of(api, EGL_OPENGL_ES_API, EGL_OPENVG_API)) return call.fail(EGL_BAD_PARAMETER);
    if (api == EGL_OPENVG_API && !egl_load_vg_table()) return call.fail(EGL_BAD_ALLOC);
    call.thread().api = api;
    return EGL_TRUE;
}

EGLenum yeglDrvAPI_eglQueryAPI() {
    const Call call;
    return call ? call.thread().api : EGL_NONE;
}

// A current context always has its surfaces, so there is no EGL_BAD_CURRENT_SURFACE to report.
EGLBoolean yeglDrvAPI_eglWaitClient() {
    const Call call;
    if (!call) return EGL_FALSE;
    if (const egl_context* context = call.thread().bound_api_binding().context)
        finish_rendering(*context);
    return EGL_TRUE;
}

EGLBoolean yeglDrvAPI_eglWaitGL() {
    const Call call;
    if (!call) return EGL_FALSE;
    if (const egl_context* context = call.thread().gl.context) finish_rendering(*context);
    return EGL_TRUE;
}

// GDI has finished drawing when its calls return.
EGLBoolean yeglDrvAPI_eglWaitNative(EGLint engine) {
    const Call call;
    if (!call) return EGL_FALSE;
    if (engine != EGL_CORE_NATIVE_ENGINE) return call.fail(EGL_BAD_PARAMETER);
    return EGL_TRUE;
}

EGLContext yeglDrvAPI_eglGetCurrentContext() {
    const Call call;
    const egl_context* context = call ? call.thread().bound_api_binding().context : nullptr;
    return context ? to_handle(context->handle) : EGL_NO_CONTEXT;
}

// Like the current display itself, the answer depends on the display that was last looked up.
EGLSurface yeglDrvAPI_eglGetCurrentSurface(EGLint readdraw) {
    const Call call;
    if (!call) return EGL_NO_SURFACE;
    if (!is_one_of(readdraw, EGL_DRAW, EGL_READ)) return call.fail(EGL_BAD_PARAMETER);
    const Binding& binding = call.thread().bound_api_binding();
    const Ref<egl_display> display = current_display(call.thread());
    if (!binding.context || !display || !find_object(display->contexts, binding.context->handle))
        return EGL_NO_SURFACE;
    return to_handle((readdraw == EGL_READ && binding.read ? binding.read : binding.draw)->handle);
}
