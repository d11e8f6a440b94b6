// What a swap and a copy ask of the client library and the display driver.
#include "scripted_driver.h"

namespace k17::test {
namespace {

using testing::ElementsAre;

using Swapping = ScriptedEgl;

TEST_F(Swapping, FlipIsRequestedBeforeTheClientSwaps) {
    const EGLSurface surface = window_surface(100, 50);
    ASSERT_TRUE(bind(surface, context()));
    script().take_calls();
    EXPECT_TRUE(eglSwapBuffers(display, surface));
    EXPECT_TRUE(eglSwapBuffers(display, surface));
    EXPECT_THAT(script().take_calls(), ElementsAre("es.set_claim_buffer", "flip 1", "es.swap 2",
                                                   "es.set_claim_buffer", "flip 0", "es.swap 2"));
    const FlipRequest& flip = script().last_flip;
    EXPECT_EQ(flip.gpu_address, script().last_desc.color_buffers[1]->gpuaddr);
    EXPECT_EQ(std::tuple(flip.window, flip.width, flip.stride, flip.height),
              std::tuple(window, 100, 128, 50));

    eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
    eglSwapBuffers(display, surface);
    EXPECT_THAT(script().take_calls(), testing::Contains("es.swap 10"));
}

TEST_F(Swapping, GoesToTheContextThatDrawsToTheSurface) {
    get_panel_settings()->egl_swap_mode = PanelSwapMode::Idle;
    const EGLSurface gl = window_surface(8, 8), vg = window_surface(8, 8);
    ASSERT_TRUE(bind(gl, context()) && bind(vg, context(Api::OpenVg)));
    script().take_calls();
    eglSwapBuffers(display, gl);
    eglBindAPI(EGL_OPENGL_ES_API);
    eglSwapBuffers(display, vg);
    EXPECT_THAT(script().take_calls(), ElementsAre("es.swap 1", "vg.swap 1"));
}

TEST_F(Swapping, SomeSwapsDoNothing) {
    const EGLSurface offscreen = pbuffer(), onscreen = window_surface(8, 8);
    const EGLContext current = context();
    ASSERT_TRUE(bind(offscreen, current));
    script().take_calls();
    EXPECT_TRUE(eglSwapBuffers(display, offscreen));
    EXPECT_EGL_FAILURE(eglSwapBuffers(display, onscreen), EGL_BAD_SURFACE);
    EXPECT_THAT(script().take_calls(), ElementsAre());

    ASSERT_TRUE(bind(onscreen, current));
    script().take_calls();
    get_panel_settings()->flags0.set(PanelFlag0::InfiniteFastDriver);
    EXPECT_TRUE(eglSwapBuffers(display, onscreen));
    EXPECT_THAT(script().take_calls(), ElementsAre());
}

TEST_F(Swapping, IntervalIsRefusedNotClamped) {
    EXPECT_EGL_FAILURE(eglSwapInterval(display, 1), EGL_BAD_CONTEXT);
    ASSERT_TRUE(bind(pbuffer(), context()));
    script().take_calls();
    EXPECT_EGL_FAILURE(eglSwapInterval(display, 2), EGL_BAD_PARAMETER);
    EXPECT_EGL_FAILURE(eglSwapInterval(display, -1), EGL_BAD_PARAMETER);
    EXPECT_TRUE(eglSwapInterval(display, 0));
    EXPECT_TRUE(eglSwapInterval(display, 1));
    EXPECT_THAT(script().take_calls(), ElementsAre("interval 0", "interval 1"));
}

TEST_F(Swapping, CopyReadsTheBufferBeingDrawnAndConvertsIt) {
    config = config_for(ColorFormat::Rgba5551);
    const EGLSurface surface = window_surface(2, 2);
    ASSERT_TRUE(bind(surface, context()));
    eglSwapBuffers(display, surface);
    auto* drawn = static_cast<uint16_t*>(script().last_desc.color_buffers[1]->hostptr);
    drawn[0] = 0xF801;   // opaque red, top left
    drawn[33] = 0x003E;  // clear blue, bottom right

    for (const int height : {-2, 2}) {
        void* bits = nullptr;
        ASSERT_TRUE(eglCopyBuffers(display, surface, make_bitmap(2, height, 16, {}, &bits)));
        const auto* pixels = static_cast<uint16_t*>(bits);
        EXPECT_EQ(pixels[height < 0 ? 0 : 2], 0xFC00);
        EXPECT_EQ(pixels[height < 0 ? 3 : 1], 0x001F);
    }
    EXPECT_EGL_FAILURE(eglCopyBuffers(display, surface, make_bitmap(3, 2, 16)), EGL_BAD_MATCH);
    EXPECT_EGL_FAILURE(eglCopyBuffers(display, surface, make_bitmap(2, 2, 32)), EGL_BAD_MATCH);
    EXPECT_EGL_FAILURE(eglCopyBuffers(display, surface, handle(3)), EGL_BAD_NATIVE_PIXMAP);
    EXPECT_EGL_FAILURE(eglCopyBuffers(display, pbuffer(), make_bitmap(2, 2, 16)), EGL_BAD_SURFACE);
}

}  // namespace
}  // namespace k17::test
