// Creating contexts, binding them and releasing them.
#include <thread>

#include "k17/sysport.h"
#include "scripted_driver.h"

namespace k17::test {
namespace {

using testing::ElementsAre;

using Binding = ScriptedEgl;

TEST_F(Binding, ContextCreationIsChecked) {
    const EGLint version3[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    const EGLContext es1 = context(Api::Es1);
    EXPECT_THAT(script().take_calls(), ElementsAre("InitializeFlipping 5"));
    EXPECT_EGL_FAILURE(eglCreateContext(display, config, nullptr, version3), EGL_BAD_ATTRIBUTE);
    EXPECT_EGL_FAILURE(eglCreateContext(display, handle(37), nullptr, nullptr), EGL_BAD_CONFIG);
    EXPECT_EGL_FAILURE(context(Api::Es2, es1), EGL_BAD_CONTEXT);
    EXPECT_EGL_FAILURE(context(Api::OpenVg, es1), EGL_BAD_CONTEXT);

    EGLint value = 0;
    eglQueryContext(display, context(Api::OpenVg), EGL_CONTEXT_CLIENT_TYPE, &value);
    EXPECT_EQ(value, EGL_OPENVG_API);
    eglQueryContext(display, es1, EGL_RENDER_BUFFER, &value);
    EXPECT_EQ(value, EGL_NONE);
}

TEST_F(Binding, MismatchesAreRefused) {
    const EGLSurface first = pbuffer(), second = pbuffer(), empty = pbuffer(0, 0);
    const EGLContext gl = context(), vg = context(Api::OpenVg);
    EXPECT_EGL_FAILURE(eglMakeCurrent(display, first, nullptr, gl), EGL_BAD_MATCH);
    EXPECT_EGL_FAILURE(eglMakeCurrent(display, first, second, vg), EGL_BAD_MATCH);
    EXPECT_EGL_FAILURE(bind(empty, gl), EGL_BAD_ALLOC);
    ASSERT_TRUE(bind(first, vg));
    EXPECT_EGL_FAILURE(eglMakeCurrent(display, second, first, gl), EGL_BAD_ACCESS);
    config = config_for(ColorFormat::Rgba8888, DepthFormat::None);
    EXPECT_EGL_FAILURE(bind(pbuffer(), gl), EGL_BAD_MATCH);
}

TEST_F(Binding, OnlyTheFirstSetsViewportAndScissor) {
    const EGLSurface surface = window_surface(320, 240);
    const EGLContext current = context();
    script().take_calls();
    bind(surface, current);
    bind(surface, current);
    EXPECT_THAT(script().take_calls(),
                ElementsAre("es.viewport 320 240", "es.scissor 320 240", "es.flush", "es.finish"));
}

TEST_F(Binding, OldBindingGoesBeforeTheFirstViewport) {
    const EGLContext old = context();
    ASSERT_TRUE(bind(window_surface(32, 16), old));
    eglDestroyContext(display, old);
    const EGLSurface surface = window_surface(320, 240);
    const EGLContext current = context();
    script().take_calls();
    ASSERT_TRUE(bind(surface, current));
    EXPECT_THAT(script().take_calls(),
                ElementsAre("es.flush", "es.finish", "destroy_context", "TerminateFlipping 5",
                            "es.viewport 320 240", "es.scissor 320 240"));
}

TEST_F(Binding, RefusedOpenVgBindLeavesTheImageToItsOwner) {
    const EGLContext owner = context(Api::OpenVg), other = context(Api::OpenVg);
    const EGLSurface surface = eglCreatePbufferFromClientBuffer(display, EGL_OPENVG_IMAGE,
                                                                kVgImageBuffer, config, nullptr);
    ASSERT_TRUE(bind(surface, owner));
    ASSERT_TRUE(release());
    script().image_busy = 1;
    script().take_calls();
    EXPECT_EGL_FAILURE(bind(surface, other), EGL_BAD_ACCESS);
    EXPECT_THAT(script().take_calls(), ElementsAre());
    script().image_busy = 0;
    eglDestroySurface(display, surface);
}

TEST_F(Binding, FailureLeavesThePreviousBinding) {
    const EGLSurface surface = pbuffer(), other_surface = pbuffer();
    const EGLContext current = context(), other = context();
    ASSERT_TRUE(bind(surface, current));
    void* client = os_tls_read(script().tls_index);
    for (std::atomic<bool>* fault :
         {&script().refuse_surface_record, &script().refuse_make_current}) {
        *fault = true;
        EXPECT_EGL_FAILURE(bind(other_surface, other), EGL_BAD_ALLOC);
        *fault = false;
        EXPECT_EQ(os_tls_read(script().tls_index), client);
        EXPECT_EQ(eglGetCurrentContext(), current);
    }
    std::thread([&] { EXPECT_TRUE(bind(other_surface, other)); }).join();
}

TEST_F(Binding, SurfaceThatChangesRoleStaysWithItsThread) {
    const EGLSurface first = pbuffer(), second = pbuffer();
    const EGLContext current = context(), other = context();
    ASSERT_TRUE(eglMakeCurrent(display, first, second, current));
    ASSERT_TRUE(eglMakeCurrent(display, second, first, current));
    EXPECT_EQ(eglGetCurrentSurface(EGL_READ), first);
    std::thread([&] { EXPECT_EGL_FAILURE(bind(first, other), EGL_BAD_ACCESS); }).join();
    ASSERT_TRUE(bind(second, current));
    std::thread([&] { EXPECT_TRUE(bind(first, other)); }).join();
}

TEST_F(Binding, EachApiHasItsOwnBinding) {
    const EGLContext gl = context(), vg = context(Api::OpenVg);
    const EGLContext vg_sibling = context(Api::OpenVg, vg);
    const EGLSurface vg_surface = pbuffer();
    ASSERT_TRUE(bind(pbuffer(), gl) && bind(vg_surface, vg));
    script().take_calls();
    EXPECT_TRUE(bind(vg_surface, vg_sibling) && eglWaitClient() && eglWaitGL());
    EXPECT_THAT(script().take_calls(), ElementsAre("vg.finish_context", "vg.finish", "es.finish"));
    EXPECT_EQ(eglGetCurrentSurface(EGL_READ), vg_surface);

    release();
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    eglBindAPI(EGL_OPENGL_ES_API);
    EXPECT_EQ(eglGetCurrentContext(), gl);

    eglBindAPI(EGL_OPENVG_API);
    EXPECT_TRUE(eglReleaseThread());
    EXPECT_EQ(eglQueryAPI(), EGLenum{EGL_OPENGL_ES_API});
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(eglGetCurrentDisplay(), EGL_NO_DISPLAY);
}

}  // namespace
}  // namespace k17::test
