// The 42 shims that eglcore switches in behind its entries while a profiler is connected.
#include "traced_call.h"

using namespace k17::trace;
using namespace k17::trace::egl;

namespace {

// Up to and including the first EGL_NONE word, even where that is a value. A longer list is left
// out.
Bytes attribute_list(const EGLint* list) {
    constexpr uint32_t kMaxWords = 51;
    for (uint32_t words = 1; list && words <= kMaxWords; ++words)
        if (list[words - 1] == EGL_NONE) return {list, words * uint32_t{sizeof *list}};
    return {};
}

constexpr size_t kRectWords = 4;
constexpr size_t kScaleCapsWords = 12;
// What a skipped swap waits in place of presenting.
constexpr uint32_t kSkippedSwapMs = 1;

template <size_t kCount>
Bytes words_at(const EGLint* words) {
    static constexpr EGLint kZeros[kCount] = {};
    return {words ? words : kZeros, sizeof kZeros};
}

Bytes terminated_text(const char* text) {
    if (!text) text = "";
    return {text, static_cast<uint32_t>(std::strlen(text) + 1)};
}

template <typename Result, typename... Fields>
Result recorded(Item item, Result result, Fields... fields) {
    TracedCall(item).record(fields...);
    return result;
}

}  // namespace

// Entries that are only recorded.

K17_API EGLint yeglShimAPI_eglGetError() {
    return recorded(Item::eglGetError, yeglDrvAPI_eglGetError());
}

K17_API const char* yeglShimAPI_eglQueryString(EGLDisplay dpy, EGLint name) {
    return recorded(Item::eglQueryString, yeglDrvAPI_eglQueryString(dpy, name), dpy, name);
}

K17_API EGLBoolean yeglShimAPI_eglGetConfigs(EGLDisplay dpy, EGLConfig* configs, EGLint config_size,
                                             EGLint* num_config) {
    return recorded(Item::eglGetConfigs,
                    yeglDrvAPI_eglGetConfigs(dpy, configs, config_size, num_config), dpy,
                    config_size);
}

K17_API EGLBoolean yeglShimAPI_eglChooseConfig(EGLDisplay dpy, const EGLint* attrib_list,
                                               EGLConfig* configs, EGLint config_size,
                                               EGLint* num_config) {
    return recorded(Item::eglChooseConfig,
                    yeglDrvAPI_eglChooseConfig(dpy, attrib_list, configs, config_size, num_config),
                    dpy, config_size, attribute_list(attrib_list));
}

K17_API EGLBoolean yeglShimAPI_eglGetConfigAttrib(EGLDisplay dpy, EGLConfig config,
                                                  EGLint attribute, EGLint* value) {
    return recorded(Item::eglGetConfigAttrib,
                    yeglDrvAPI_eglGetConfigAttrib(dpy, config, attribute, value), dpy, config,
                    attribute);
}

K17_API EGLBoolean yeglShimAPI_eglQuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute,
                                               EGLint* value) {
    return recorded(Item::eglQuerySurface,
                    yeglDrvAPI_eglQuerySurface(dpy, surface, attribute, value), dpy, surface,
                    attribute);
}

K17_API EGLContext yeglShimAPI_eglGetCurrentContext() {
    return recorded(Item::eglGetCurrentContext, yeglDrvAPI_eglGetCurrentContext());
}

K17_API EGLSurface yeglShimAPI_eglGetCurrentSurface(EGLint readdraw) {
    return recorded(Item::eglGetCurrentSurface, yeglDrvAPI_eglGetCurrentSurface(readdraw),
                    readdraw);
}

K17_API EGLDisplay yeglShimAPI_eglGetCurrentDisplay() {
    return recorded(Item::eglGetCurrentDisplay, yeglDrvAPI_eglGetCurrentDisplay());
}

K17_API EGLBoolean yeglShimAPI_eglQueryContext(EGLDisplay dpy, EGLContext ctx, EGLint attribute,
                                               EGLint* value) {
    return recorded(Item::eglQueryContext, yeglDrvAPI_eglQueryContext(dpy, ctx, attribute, value),
                    dpy, ctx, attribute);
}

K17_API EGLenum yeglShimAPI_eglQueryAPI() {
    return recorded(Item::eglQueryAPI, yeglDrvAPI_eglQueryAPI());
}

K17_API EGLBoolean yeglShimAPI_eglSurfaceScaleEnableBRENNIC(EGLDisplay dpy, EGLSurface surface,
                                                            EGLBoolean enable) {
    return recorded(Item::eglSurfaceScaleEnableBRENNIC,
                    yeglDrvAPI_eglSurfaceScaleEnableBRENNIC(dpy, surface, enable), dpy, surface,
                    enable);
}

K17_API EGLBoolean yeglShimAPI_eglSetSurfaceScaleBRENNIC(EGLDisplay dpy, EGLSurface surface,
                                                         const EGLint* source_rect,
                                                         const EGLint* target_rect) {
    return recorded(Item::eglSetSurfaceScaleBRENNIC,
                    yeglDrvAPI_eglSetSurfaceScaleBRENNIC(dpy, surface, source_rect, target_rect),
                    dpy, surface, words_at<kRectWords>(source_rect),
                    words_at<kRectWords>(target_rect));
}

K17_API EGLBoolean yeglShimAPI_eglGetSurfaceScaleBRENNIC(EGLDisplay dpy, EGLSurface surface,
                                                         EGLBoolean* enabled, EGLint* source_rect,
                                                         EGLint* target_rect) {
    return recorded(
        Item::eglGetSurfaceScaleBRENNIC,
        yeglDrvAPI_eglGetSurfaceScaleBRENNIC(dpy, surface, enabled, source_rect, target_rect), dpy,
        surface);
}

K17_API EGLBoolean yeglShimAPI_eglGetSurfaceScaleCapsBRENNIC(EGLDisplay dpy, EGLSurface surface,
                                                             EGLint* caps) {
    return recorded(Item::eglGetSurfaceScaleCapsBRENNIC,
                    yeglDrvAPI_eglGetSurfaceScaleCapsBRENNIC(dpy, surface, caps), dpy, surface,
                    words_at<kScaleCapsWords>(caps));
}

K17_API __eglMustCastToProperFunctionPointerType yeglShimAPI_eglGetProcAddress(const char* name) {
    const TracedCall call(Item::eglGetProcAddress);
    call.record(terminated_text(name));
    return yeglDrvAPI_eglGetProcAddress(name);
}

// Entries that make or change an object, which is described afterwards.

K17_API EGLDisplay yeglShimAPI_eglGetDisplay(EGLNativeDisplayType display_id) {
    const TracedCall call(Item::eglGetDisplay);
    const EGLDisplay result = yeglDrvAPI_eglGetDisplay(display_id);
    call.record(display_id, result);
    call.describe_display(result, result);
    return result;
}

K17_API EGLBoolean yeglShimAPI_eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
    const TracedCall call(Item::eglInitialize);
    const EGLBoolean result = yeglDrvAPI_eglInitialize(dpy, major, minor);
    call.record(dpy);
    call.describe_display(result, dpy);
    return result;
}

K17_API EGLBoolean yeglShimAPI_eglSwapInterval(EGLDisplay dpy, EGLint interval) {
    const TracedCall call(Item::eglSwapInterval);
    const EGLBoolean result = yeglDrvAPI_eglSwapInterval(dpy, interval);
    call.record(dpy, interval);
    call.describe_display(result, dpy);
    return result;
}

K17_API EGLSurface yeglShimAPI_eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config,
                                                      EGLNativeWindowType window,
                                                      const EGLint* attrib_list) {
    const TracedCall call(Item::eglCreateWindowSurface);
    const EGLSurface result = yeglDrvAPI_eglCreateWindowSurface(dpy, config, window, attrib_list);
    call.record(dpy, config, window, result, attribute_list(attrib_list));
    call.describe_surface(result, dpy, result);
    return result;
}

K17_API EGLSurface yeglShimAPI_eglCreatePixmapSurface(EGLDisplay dpy, EGLConfig config,
                                                      EGLNativePixmapType pixmap,
                                                      const EGLint* attrib_list) {
    const TracedCall call(Item::eglCreatePixmapSurface);
    const EGLSurface result = yeglDrvAPI_eglCreatePixmapSurface(dpy, config, pixmap, attrib_list);
    call.record(dpy, config, pixmap, result, attribute_list(attrib_list));
    call.describe_surface(result, dpy, result);
    return result;
}

K17_API EGLSurface yeglShimAPI_eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig config,
                                                       const EGLint* attrib_list) {
    const TracedCall call(Item::eglCreatePbufferSurface);
    const EGLSurface result = yeglDrvAPI_eglCreatePbufferSurface(dpy, config, attrib_list);
    call.record(dpy, config, result, attribute_list(attrib_list));
    call.describe_surface(result, dpy, result);
    return result;
}

K17_API EGLSurface yeglShimAPI_eglCreatePbufferFromClientBuffer(EGLDisplay dpy, EGLenum buftype,
                                                                EGLClientBuffer buffer,
                                                                EGLConfig config,
                                                                const EGLint* attrib_list) {
    const TracedCall call(Item::eglCreatePbufferFromClientBuffer);
    const EGLSurface result =
        yeglDrvAPI_eglCreatePbufferFromClientBuffer(dpy, buftype, buffer, config, attrib_list);
    call.record(dpy, buftype, buffer, config, result, attribute_list(attrib_list));
    call.describe_surface(result, dpy, result);
    return result;
}

K17_API EGLBoolean yeglShimAPI_eglSurfaceAttrib(EGLDisplay dpy, EGLSurface surface,
                                                EGLint attribute, EGLint value) {
    const TracedCall call(Item::eglSurfaceAttrib);
    const EGLBoolean result = yeglDrvAPI_eglSurfaceAttrib(dpy, surface, attribute, value);
    call.record(dpy, surface, attribute, value);
    call.describe_surface(result, dpy, surface);
    return result;
}

K17_API EGLBoolean yeglShimAPI_eglBindTexImage(EGLDisplay dpy, EGLSurface surface, EGLint buffer) {
    const TracedCall call(Item::eglBindTexImage);
    const EGLBoolean result = yeglDrvAPI_eglBindTexImage(dpy, surface, buffer);
    call.record(dpy, surface, buffer);
    call.describe_surface(result, dpy, surface);
    return result;
}

K17_API EGLBoolean yeglShimAPI_eglReleaseTexImage(EGLDisplay dpy, EGLSurface surface,
                                                  EGLint buffer) {
    const TracedCall call(Item::eglReleaseTexImage);
    const EGLBoolean result = yeglDrvAPI_eglReleaseTexImage(dpy, surface, buffer);
    call.record(dpy, surface, buffer);
    call.describe_surface(result, dpy, surface);
    return result;
}

K17_API EGLContext yeglShimAPI_eglCreateContext(EGLDisplay dpy, EGLConfig config,
                                                EGLContext share_context,
                                                const EGLint* attrib_list) {
    const TracedCall call(Item::eglCreateContext);
    const EGLContext result = yeglDrvAPI_eglCreateContext(dpy, config, share_context, attrib_list);
    call.record(dpy, config, share_context, result, attribute_list(attrib_list));
    call.describe_context(dpy, result);
    return result;
}

K17_API EGLImageKHR yeglShimAPI_eglCreateImageKHR(EGLDisplay dpy, EGLContext ctx, EGLenum target,
                                                  EGLClientBuffer buffer,
                                                  const EGLint* attrib_list) {
    const TracedCall call(Item::eglCreateImageKHR);
    const EGLImageKHR result = yeglDrvAPI_eglCreateImageKHR(dpy, ctx, target, buffer, attrib_list);
    call.record(dpy, ctx, target, buffer, result, attribute_list(attrib_list));
    call.describe_image(dpy, result);
    return result;
}

K17_API EGLBoolean yeglShimAPI_eglReleaseThread() {
    const TracedCall call(Item::eglReleaseThread);
    const EGLBoolean result = yeglDrvAPI_eglReleaseThread();
    call.record();
    call.describe_current_state(result);
    return result;
}

// Entries that end an object, which is announced beforehand.

K17_API EGLBoolean yeglShimAPI_eglTerminate(EGLDisplay dpy) {
    const TracedCall call(Item::eglTerminate);
    call.record(dpy);
    call.announce_end(&Logging::displays, yeglToolsLogTerminate, dpy);
    return yeglDrvAPI_eglTerminate(dpy);
}

K17_API EGLBoolean yeglShimAPI_eglDestroySurface(EGLDisplay dpy, EGLSurface surface) {
    const TracedCall call(Item::eglDestroySurface);
    call.record(dpy, surface);
    call.announce_end(&Logging::surfaces, yeglToolsLogSurfaceDestroyed, surface);
    return yeglDrvAPI_eglDestroySurface(dpy, surface);
}

K17_API EGLBoolean yeglShimAPI_eglDestroyContext(EGLDisplay dpy, EGLContext ctx) {
    const TracedCall call(Item::eglDestroyContext);
    call.record(dpy, ctx);
    call.announce_end(&Logging::contexts, yeglToolsLogContextDestroyed, ctx);
    return yeglDrvAPI_eglDestroyContext(dpy, ctx);
}

K17_API EGLBoolean yeglShimAPI_eglDestroyImageKHR(EGLDisplay dpy, EGLImageKHR image) {
    const TracedCall call(Item::eglDestroyImageKHR);
    call.record(dpy, image);
    call.announce_end(&Logging::images, yeglToolsLogImageDestroyed, image);
    return yeglDrvAPI_eglDestroyImageKHR(dpy, image);
}

// Entries that may end a frame.

K17_API EGLBoolean yeglShimAPI_eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read,
                                              EGLContext ctx) {
    const TracedCall call(Item::eglMakeCurrent);
    const EGLBoolean result = yeglDrvAPI_eglMakeCurrent(dpy, draw, read, ctx);
    call.record(dpy, draw, read, ctx);
    call.describe_current_state(result);
    call.end_frame(kDelimitEglMakeCurrent);
    return result;
}

K17_API EGLBoolean yeglShimAPI_eglBindAPI(EGLenum api) {
    const TracedCall call(Item::eglBindAPI);
    call.record(api);
    call.describe_current_state(true);
    call.end_frame(kDelimitEglBindAPI);
    return yeglDrvAPI_eglBindAPI(api);
}

K17_API EGLBoolean yeglShimAPI_eglWaitGL() {
    const TracedCall call(Item::eglWaitGL);
    const bool skipped = call.is_skipped();
    if (!skipped) call.record();
    call.end_frame(kDelimitEglWaitGL);
    return skipped ? EGL_TRUE : yeglDrvAPI_eglWaitGL();
}

K17_API EGLBoolean yeglShimAPI_eglWaitNative(EGLint engine) {
    const TracedCall call(Item::eglWaitNative);
    const bool skipped = call.is_skipped();
    if (!skipped) call.record(engine);
    call.end_frame(kDelimitEglWaitNative);
    return skipped ? EGL_TRUE : yeglDrvAPI_eglWaitNative(engine);
}

K17_API EGLBoolean yeglShimAPI_eglWaitClient() {
    const TracedCall call(Item::eglWaitClient);
    const bool skipped = call.is_skipped();
    if (!skipped) call.record();
    call.end_frame(kDelimitEglWaitClient);
    return skipped ? EGL_TRUE : yeglDrvAPI_eglWaitClient();
}

K17_API EGLBoolean yeglShimAPI_eglCopyBuffers(EGLDisplay dpy, EGLSurface surface,
                                              EGLNativePixmapType target) {
    const TracedCall call(Item::eglCopyBuffers);
    const bool skipped = call.is_skipped();
    if (!skipped) call.record(dpy, surface, target);
    call.end_frame(kDelimitEglCopyBuffers, dpy, surface);
    return skipped ? EGL_TRUE : yeglDrvAPI_eglCopyBuffers(dpy, surface, target);
}

K17_API EGLBoolean yeglShimAPI_eglLockSurfaceKHR(EGLDisplay dpy, EGLSurface surface,
                                                 const EGLint* attrib_list) {
    const TracedCall call(Item::eglLockSurfaceKHR);
    const bool skipped = call.is_skipped();
    if (!skipped) call.record(dpy, surface, attribute_list(attrib_list));
    call.end_frame(kDelimitEglLockSurface, dpy, surface);
    return skipped ? EGL_TRUE : yeglDrvAPI_eglLockSurfaceKHR(dpy, surface, attrib_list);
}

K17_API EGLBoolean yeglShimAPI_eglUnlockSurfaceKHR(EGLDisplay dpy, EGLSurface surface) {
    const TracedCall call(Item::eglUnlockSurfaceKHR);
    const bool skipped = call.is_skipped();
    if (!skipped) call.record(dpy, surface);
    call.end_frame(kDelimitEglUnlockSurface, dpy, surface);
    return skipped ? EGL_TRUE : yeglDrvAPI_eglUnlockSurfaceKHR(dpy, surface);
}

// The capture comes after the swap, so for a window it is of whichever buffer is then current.
K17_API EGLBoolean yeglShimAPI_eglSwapBuffers(EGLDisplay dpy, EGLSurface surface) {
    const TracedCall call(Item::eglSwapBuffers);
    EGLBoolean result = EGL_TRUE;
    if (call.is_swap_skipped())
        y3dToolsDrvSleep(kSkippedSwapMs);
    else
        result = yeglDrvAPI_eglSwapBuffers(dpy, surface);
    if (!call.is_skipped()) {
        call.record(dpy, surface);
        if (result) call.capture(dpy, surface);
    }
    call.end_frame(kDelimitEglSwapBuffers, dpy, surface);
    return result;
}

#define EGL_CALL(item, name) \
    static_assert(std::is_same_v<decltype(yeglShimAPI_##name), decltype(yeglDrvAPI_##name)>);
#include "k17/egl_call_items.inc"
