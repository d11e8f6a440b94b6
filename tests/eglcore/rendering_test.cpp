// eglcore with the real es2core and display driver, judged by pixels.
#include <span>
#include <thread>

#include "gles2_helpers.h"
#include "scripted_driver.h"

namespace k17::test {
namespace {

// Blue, with another colour in the top left pixel.
void draw_corner(Rgba color, int height) {
    clear_to(kBlue);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height - 1, 1, 1);
    clear_to(color);
    glDisable(GL_SCISSOR_TEST);
}

Rgba texel(GLuint texture, int x, int y) {
    glBindFramebuffer(GL_FRAMEBUFFER, 1);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const Rgba pixel = pixel_at(x, y);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLuint framebuffer = 1;
    glDeleteFramebuffers(1, &framebuffer);
    return pixel;
}

using Presentation = testing::TestWithParam<std::tuple<ColorFormat, PanelSwapMode, int>>;

TEST_P(Presentation, ShowsEachFinishedFrameTheRightWayUp) {
    const auto [color, mode, samples] = GetParam();
    get_panel_settings()->egl_swap_mode = mode;
    int width = 40, height = 20;
    const EglSession egl({.width = width,
                          .height = height,
                          .window = true,
                          .config = config_for(color, DepthFormat::Depth16, samples)});
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        const Rgba corner = frame % 3 ? kGreen : kRed;
        draw_corner(corner, height);
        if (frame == 2) MoveWindow(egl.window, 0, 0, 70, 50, FALSE);
        egl.swap();
        EXPECT_EQ(egl.window_pixel(0, 0), corner);
        EXPECT_EQ(egl.window_pixel(0, 1), kBlue);
        EXPECT_EQ(egl.window_pixel(width - 1, height - 1), kBlue);
        eglQuerySurface(egl.display, egl.surface, EGL_WIDTH, &width);
        eglQuerySurface(egl.display, egl.surface, EGL_HEIGHT, &height);
    }
    EXPECT_EQ(std::pair(width, height), std::pair(70, 50));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Presentation,
    testing::Combine(testing::Values(ColorFormat::Rgba4444, ColorFormat::Rgba5551,
                                     ColorFormat::Rgb565, ColorFormat::Rgba8888),
                     testing::Values(PanelSwapMode::Interrupt, PanelSwapMode::Idle),
                     testing::Values(0, 4)));

TEST(Rendering, LockedPbufferShowsItsPixels) {
    const EglSession egl({.width = 100, .height = 50});
    draw_corner(kRed, 50);
    ASSERT_TRUE(eglLockSurfaceKHR(egl.display, egl.surface, nullptr));
    EGLint address = 0, pitch = 0;
    eglQuerySurface(egl.display, egl.surface, EGL_BITMAP_POINTER_KHR, &address);
    eglQuerySurface(egl.display, egl.surface, EGL_BITMAP_PITCH_KHR, &pitch);
    ASSERT_EQ(pitch, 512);
    const auto* pixels = static_cast<const Rgba*>(handle(address));
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[49 * (pitch / sizeof(Rgba)) + 99], kBlue) << "the last pixel of the last row";
}

TEST(Rendering, CopyAfterAnOddSwapHasTheNewFrame) {
    const EglSession egl({.width = 2, .height = 2, .window = true});
    clear_to(kGreen);
    egl.swap();
    draw_corner(kRed, 2);
    void* bits = nullptr;
    ASSERT_TRUE(eglCopyBuffers(egl.display, egl.surface, make_bitmap(2, -2, 32, {}, &bits)));
    EXPECT_THAT(std::span(static_cast<uint32_t*>(bits), 4),
                testing::ElementsAre(0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF));
}

TEST(Rendering, PbufferBecomesATextureTheRightWayUp) {
    const EglSession egl;
    for (const EGLint format : {EGL_TEXTURE_RGB, EGL_TEXTURE_RGBA}) {
        const EGLint attributes[] = {EGL_WIDTH,
                                     2,
                                     EGL_HEIGHT,
                                     2,
                                     EGL_TEXTURE_FORMAT,
                                     format,
                                     EGL_TEXTURE_TARGET,
                                     EGL_TEXTURE_2D,
                                     EGL_BIND_TO_TEXTURE_RGB,
                                     EGL_TRUE,
                                     EGL_NONE};
        const EGLSurface source = eglCreatePbufferSurface(egl.display, egl.config, attributes);
        egl.make_current(source, egl.context);
        draw_corner(kRed, 2);
        egl.make_current();
        glBindTexture(GL_TEXTURE_2D, 3);
        ASSERT_TRUE(eglBindTexImage(egl.display, source, EGL_BACK_BUFFER));
        EXPECT_EQ(texel(3, 0, 1), kRed);
        EXPECT_EQ(texel(3, 0, 0), kBlue);
    }
}

TEST(Rendering, ImageLivesWhileATextureHoldsIt) {
    const EglSession egl;
    const EGLint attributes[] = {
        EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_IMAGE_FORMAT_BRENNIC, EGL_FORMAT_RGBA_8888_BRENNIC,
        EGL_NONE};
    const EGLImageKHR image =
        eglCreateImageKHR(egl.display, nullptr, EGL_NEW_IMAGE_BRENNIC, nullptr, attributes);
    EGLint address = 0, count = 0;
    eglQueryImageKHR(egl.display, image, EGL_BITMAP_POINTER_KHR, &address);
    std::fill_n(static_cast<Rgba*>(handle(address)), 32 * 4, kGreen);

    const GLuint texture = 3;
    glBindTexture(GL_TEXTURE_2D, texture);
    reinterpret_cast<void (*)(GLenum, void*)>(eglGetProcAddress("glEGLImageTargetTexture2DOES"))(
        GL_TEXTURE_2D, image);
    eglDestroyImageKHR(egl.display, image);
    EXPECT_EQ(texel(texture, 1, 1), kGreen);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    eglGetImagesKHR(egl.display, nullptr, 0, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(load_count(L"es1core.dll") + load_count(L"vgcore.dll"), 0);
}

TEST(Rendering, WhatIsCurrentDrawsOnAfterDestroyAndTerminate) {
    for (int round = 0; round < 2; ++round) {
        const EglSession egl;
        EXPECT_TRUE(eglDestroyContext(egl.display, egl.context));
        EXPECT_TRUE(eglDestroySurface(egl.display, egl.surface));
        clear_to(kRed);
        EXPECT_EQ(pixel_at(0, 0), kRed);
        EXPECT_TRUE(eglTerminate(egl.display));
        clear_to(kGreen);
        EXPECT_EQ(pixel_at(0, 0), kGreen);
        egl.release();
        EXPECT_EQ(script().gpu_bytes, 0);
    }
}

TEST(Rendering, ContextDrawsOnAfterAFailedSwitch) {
    const EglSession egl;
    const EGLSurface empty = egl.create_pbuffer(0, 0);
    for (const EGLContext context : {egl.context, egl.create_context(Api::Es2)}) {
        EXPECT_EGL_FAILURE(eglMakeCurrent(egl.display, empty, empty, context), EGL_BAD_ALLOC);
        const Rgba color = context == egl.context ? kRed : kGreen;
        clear_to(color);
        EXPECT_EQ(pixel_at(0, 0), color);
    }
}

TEST(Rendering, WindowSurvivesBeingShrunkToNothing) {
    const EglSession egl({.window = true});
    MoveWindow(egl.window, 0, 0, 0, 0, FALSE);
    EXPECT_EGL_FAILURE(eglSwapBuffers(egl.display, egl.surface), EGL_BAD_ALLOC);
    clear_to(kGreen);
    MoveWindow(egl.window, 0, 0, 8, 8, FALSE);
    egl.swap();
    clear_to(kRed);
    egl.swap();
    EXPECT_EQ(egl.window_pixel(7, 7), kRed);
}

TEST(Rendering, ContextOutlivesTheSurfaceItLastDrewTo) {
    const EglSession egl;
    const EGLSurface other = egl.create_pbuffer(8, 8);
    clear_to(kRed);
    egl.release();
    eglDestroySurface(egl.display, egl.surface);
    egl.make_current(other, egl.context);
    clear_to(kGreen);
    EXPECT_EQ(pixel_at(0, 0), kGreen);
}

TEST(Rendering, ThreadsCreateBindDrawAndDestroyAtOnce) {
    const EglSession egl;
    std::vector<std::jthread> threads;
    for (const Rgba color : {kRed, kGreen, kBlue}) {
        threads.emplace_back([&, color] {
            for (int round = 0; round < 8; ++round) {
                const HWND window = DisplayCreateWindow(color.g, color.b, 8, 8);
                const EGLSurface surface =
                    eglCreateWindowSurface(egl.display, egl.config, window, nullptr);
                const EGLContext context =
                    egl.create_context(Api::Es2, round % 2 ? egl.context : 0);
                egl.make_current(surface, context);
                eglDestroyContext(egl.display, context);
                clear_to(color);
                EXPECT_TRUE(eglSwapBuffers(egl.display, surface));
                eglDestroySurface(egl.display, surface);
                Rgba shown;
                DisplayReadPixels(window, 0, 0, 1, 1, &shown);
                EXPECT_EQ(shown, color);
            }
        });
    }
    threads.clear();
    EGLint contexts = 0;
    eglGetContexts(egl.display, nullptr, 0, &contexts);
    EXPECT_EQ(contexts, 1);  // each thread's last went when the thread ended
}

TEST(RenderingDeathTest, ExitWithEverythingCurrentIsClean) {
    const auto exit_in_mid_frame = [] {
        new EglSession({.window = true});
        clear_to(kRed);
        std::exit(3);
    };
    EXPECT_EXIT(exit_in_mid_frame(), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace k17::test
