// EGL's services with the real OpenGL ES 1.1 and OpenVG behind them, alone and side by side.
#include <GLES/gl.h>
#include <GLES2/gl2.h>

#include <thread>

#include "drawing.h"
#include "k17/panel_settings.h"
#include "os/loader.h"

namespace {

using namespace k17::test;

// The two OpenGL ES libraries export the same names.
#define GL(api, name)                                  \
    reinterpret_cast<decltype(&name)>(GetProcAddressW( \
        LoadLibraryW(api == Api::Es1 ? L"es1core.dll" : L"es2core.dll"), L"" #name))
#define ES1(name) GL(Api::Es1, name)

void paint(Api api, VGuint color, int x, int y, int width, int height) {
    if (api == Api::OpenVg) return fill_box(color, x, y, width, height);
    const auto channel = [color](int shift) { return (color >> shift & 0xFF) / 255.0f; };
    GL(api, glEnable)(GL_SCISSOR_TEST);
    GL(api, glScissor)(x, y, width, height);
    GL(api, glClearColor)(channel(24), channel(16), channel(8), channel(0));
    GL(api, glClear)(GL_COLOR_BUFFER_BIT);
    GL(api, glDisable)(GL_SCISSOR_TEST);
}

void paint_all(Api api, VGuint color) { paint(api, color, 0, 0, 999, 999); }

// Blue, with another colour in the top left pixel.
void paint_corner(Api api, VGuint color, int height) {
    paint_all(api, kBlue);
    paint(api, color, 0, height - 1, 1, 1);
}

VGuint read(Api api, int x, int y) {
    if (api == Api::OpenVg) return pixel(x, y);
    Rgba color = {};
    GL(api, glReadPixels)(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &color);
    return VGuint{color.r} << 24 | color.g << 16 | color.b << 8 | color.a;
}

// Over the lower left 2 by 2 pixels.
void draw_bound_texture() {
    static constexpr GLfloat kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static constexpr GLfloat kCoordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
    ES1(glViewport)(0, 0, 2, 2);
    ES1(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    ES1(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ES1(glEnable)(GL_TEXTURE_2D);
    ES1(glEnableClientState)(GL_VERTEX_ARRAY);
    ES1(glEnableClientState)(GL_TEXTURE_COORD_ARRAY);
    ES1(glVertexPointer)(2, GL_FLOAT, 0, kCorners);
    ES1(glTexCoordPointer)(2, GL_FLOAT, 0, kCoordinates);
    ES1(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
}

EGLClientBuffer buffer_of(VGImage image) {
    return reinterpret_cast<EGLClientBuffer>(uintptr_t{image});
}

class EachApi : public testing::TestWithParam<Api> {
protected:
    const Api api = GetParam();
};

INSTANTIATE_TEST_SUITE_P(WithEgl, EachApi, testing::Values(Api::Es1, Api::OpenVg));

TEST_P(EachApi, FramesReachTheWindowByFlipAndByBlit) {
    for (const PanelSwapMode mode : {PanelSwapMode::Interrupt, PanelSwapMode::Idle}) {
        for (const auto& [color, samples] : {std::pair(ColorFormat::Rgba4444, 0),
                                             {ColorFormat::Rgb565, 2},
                                             {ColorFormat::Rgba8888, 4}}) {
            SCOPED_TRACE(testing::Message()
                         << samples << " samples, swap mode " << static_cast<int>(mode));
            get_panel_settings()->egl_swap_mode = mode;
            const EglSession egl({api, 9, 5, true, config_for(color, DepthFormat::None, samples)});
            for (int frame = 0; frame < 3; ++frame) {
                paint_corner(api, frame % 2 ? kWhite : kRed, frame < 2 ? 5 : 40);
                if (frame == 1) MoveWindow(egl.window, 0, 0, 33, 40, FALSE);
                egl.swap();
                EXPECT_EQ(egl.window_pixel(0, 0), frame % 2 ? kShownWhite : kShownRed);
                EXPECT_EQ(egl.window_pixel(8, 4), kShownBlue);
            }
            EXPECT_EQ(egl.window_pixel(32, 39), kShownBlue);
        }
    }
}

TEST_P(EachApi, LockAndCopyShowWhatWasDrawn) {
    for (const int samples : {0, 2, 4}) {
        for (const bool window : {false, true}) {
            SCOPED_TRACE(testing::Message() << samples << " samples, window " << window);
            const EglSession egl(
                {api, 2, 2, window,
                 config_for(ColorFormat::Rgba8888, DepthFormat::Depth16, samples)});
            egl.swap();
            paint_corner(api, kRed, 2);
            const BITMAPINFO info{{sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB}};
            void* bits = nullptr;
            const HBITMAP bitmap = CreateDIBSection(nullptr, &info, 0, &bits, nullptr, 0);
            ASSERT_TRUE(eglCopyBuffers(egl.display, egl.surface, bitmap));
            EXPECT_EQ(static_cast<uint32_t*>(bits)[0], 0xFFFF0000);
            EXPECT_EQ(static_cast<uint32_t*>(bits)[2], 0xFF0000FF);
            if (window) continue;

            paint_corner(api, kWhite, 2);
            EGLint address = 0;
            ASSERT_TRUE(eglLockSurfaceKHR(egl.display, egl.surface, nullptr));
            eglQuerySurface(egl.display, egl.surface, EGL_BITMAP_POINTER_KHR, &address);
            EXPECT_EQ(reinterpret_cast<const Rgba*>(intptr_t{address})[0], kShownWhite);
            EXPECT_EQ(reinterpret_cast<const Rgba*>(intptr_t{address})[32], kShownBlue);
        }
    }
}

TEST_P(EachApi, APbufferBecomesATexture) {
    for (const int samples : {0, 4}) {
        SCOPED_TRACE(samples);
        const EglSession egl(
            {.api = Api::Es1,
             .config = config_for(ColorFormat::Rgba8888, DepthFormat::None, samples)});
        const EGLint attributes[][2] = {{EGL_WIDTH, 2},
                                        {EGL_HEIGHT, 2},
                                        {EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGB},
                                        {EGL_TEXTURE_TARGET, EGL_TEXTURE_2D},
                                        {EGL_BIND_TO_TEXTURE_RGB, EGL_TRUE},
                                        {EGL_NONE}};
        const EGLSurface source = eglCreatePbufferSurface(egl.display, egl.config, attributes[0]);
        egl.make_current(source, egl.create_context(api));
        paint_corner(api, kRed, 2);
        egl.release();

        egl.make_current();
        ES1(glBindTexture)(GL_TEXTURE_2D, 3);
        ASSERT_TRUE(eglBindTexImage(egl.display, source, EGL_BACK_BUFFER));
        draw_bound_texture();
        EXPECT_EQ(read(Api::Es1, 0, 1), kRed);
        EXPECT_EQ(read(Api::Es1, 0, 0), kBlue);
        EXPECT_TRUE(eglReleaseTexImage(egl.display, source, EGL_BACK_BUFFER));
    }
}

TEST_P(EachApi, DrawsOnAfterAFailedSwitch) {
    const EglSession egl({.api = api});
    const EGLSurface empty = egl.create_pbuffer(0, 0);
    const EGLContext other = egl.create_context(api);
    for (const auto& [context, color] : {std::pair(egl.context, kRed), {other, kBlue}}) {
        EXPECT_FALSE(eglMakeCurrent(egl.display, empty, empty, context));
        EXPECT_EQ(eglGetError(), EGL_BAD_ALLOC);
        paint_all(api, color);
        EXPECT_EQ(read(api, 0, 0), color);
    }
    egl.make_current(egl.surface, other);
    EXPECT_EQ(read(api, 0, 0), kBlue);
}

// More often than there are thread-local slots.
TEST_P(EachApi, TerminatesWhileCurrentAndStartsAgain) {
    for (int round = 0; round < 70; ++round) {
        const EglSession egl({.api = api, .width = 1, .height = 1});
        ASSERT_TRUE(eglTerminate(egl.display));
        egl.release();
    }
    const EglSession egl({.api = api});
    ASSERT_TRUE(eglTerminate(egl.display));
    paint_all(api, kRed);
    EXPECT_EQ(read(api, 0, 0), kRed);
}

TEST_P(EachApi, ThreadsDestroyWhatOthersHaveReleased) {
    const EglSession egl({.api = api, .width = 1, .height = 1});
    std::vector<std::jthread> threads;
    for (const VGuint color : {kRed, kBlue}) {
        threads.emplace_back([&, color] {
            std::jthread destroyer;
            for (int round = 0; round < 4; ++round) {
                const EGLSurface surface = egl.create_pbuffer(2, 2);
                const EGLContext context = egl.create_context(api, egl.context);
                egl.make_current(surface, context);
                paint_all(api, color);
                EXPECT_EQ(read(api, 1, 1), color);
                egl.release();
                destroyer = std::jthread([&egl, surface, context] {
                    EXPECT_TRUE(eglDestroyContext(egl.display, context));
                    EXPECT_TRUE(eglDestroySurface(egl.display, surface));
                });
            }
        });
    }
}

TEST(WithEgl, OpenGlEsAndOpenVgAreCurrentTogether) {
    for (const Api api : {Api::Es1, Api::Es2}) {
        SCOPED_TRACE(static_cast<int>(api));
        const EglSession gl({.api = api, .width = 4, .height = 4, .window = true});
        const HWND window = DisplayCreateWindow(100, 0, 4, 4);
        const EGLSurface vg = eglCreateWindowSurface(gl.display, gl.config, window, nullptr);
        gl.make_current(vg, gl.create_context(Api::OpenVg));
        for (int frame = 0; frame < 3; ++frame) {
            if (frame == 2) gl.make_current();
            paint_all(api, frame % 2 ? kRed : kBlue);
            paint_all(Api::OpenVg, frame % 2 ? kBlue : kRed);
            ASSERT_TRUE(eglSwapBuffers(gl.display, vg));
            paint(api, kWhite, 0, 0, 1, 1);
            gl.swap();
            Rgba shown;
            DisplayReadPixels(window, 0, 3, 1, 1, &shown);
            EXPECT_EQ(shown, frame % 2 ? kShownBlue : kShownRed);
            EXPECT_EQ(gl.window_pixel(0, 0), frame % 2 ? kShownRed : kShownBlue);
            EXPECT_EQ(gl.window_pixel(0, 3), kShownWhite);
        }

        MoveWindow(gl.window, 0, 0, 8, 8, FALSE);
        gl.swap();
        gl.release();  // of OpenVG, which is bound
        EXPECT_EQ(vgGetError(), VG_NO_CONTEXT_ERROR);
        paint_all(api, kRed);
        EXPECT_EQ(read(api, 7, 7), kRed);
    }
}

TEST(WithEgl, AFrameInTheMakingSurvivesRebindingItsWindow) {
    const EglSession egl({.api = Api::OpenVg, .width = 2, .height = 2, .window = true});
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release);
        paint_all(Api::OpenVg, kBlue);
        egl.swap();
        paint_all(Api::OpenVg, kRed);
        if (release) egl.release();
        egl.make_current();
        EXPECT_EQ(pixel(0, 0), kRed);
    }
}

TEST(WithEgl, OpenVgSeesWhatOpenGlEsDrewWhileItWasAway) {
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window);
        const EglSession egl({.api = Api::OpenVg, .width = 2, .height = 2, .window = window});
        paint_all(Api::OpenVg, kRed);
        egl.make_current(egl.create_pbuffer(1, 1), egl.context);
        egl.make_current(egl.surface, egl.create_context(Api::Es1));
        paint(Api::Es1, kBlue, 0, 0, 1, 1);
        egl.release();
        egl.make_current();
        EXPECT_EQ(pixel(0, 0), kBlue);
        EXPECT_EQ(pixel(1, 1), kRed);
    }
}

TEST(WithEgl, AnEglImageShowsItsVgImage) {
    for (const VGImageFormat format : {VG_sABGR_8888, VG_sRGBA_4444}) {
        SCOPED_TRACE(format);
        const EglSession egl({.api = Api::OpenVg});
        const VGImage source = vgCreateImage(format, 2, 2, VG_IMAGE_QUALITY_BETTER);
        vgImageSubData(source, &kRed, 4, VG_sRGBA_8888, 0, 1, 1, 1);
        const EGLImageKHR image = eglCreateImageKHR(
            egl.display, egl.context, EGL_VG_PARENT_IMAGE_KHR, buffer_of(source), nullptr);
        vgImageSubData(source, &kBlue, 4, VG_sRGBA_8888, 1, 0, 1, 1);
        vgDestroyImage(source);

        egl.make_current(egl.create_pbuffer(2, 2), egl.create_context(Api::Es2));
        glBindTexture(GL_TEXTURE_2D, 3);
        reinterpret_cast<void (*)(GLenum, void*)>(
            eglGetProcAddress("glEGLImageTargetTexture2DOES"))(GL_TEXTURE_2D, image);
        eglDestroyImageKHR(egl.display, image);
        glBindFramebuffer(GL_FRAMEBUFFER, 1);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 3, 0);
        EXPECT_EQ(read(Api::Es2, 0, 1), kRed);
        EXPECT_EQ(read(Api::Es2, 1, 0), kBlue);
    }
}

TEST(WithEgl, DrawingToAnImagesPbufferReachesItsEglImage) {
    for (const int samples : {0, 4}) {
        SCOPED_TRACE(samples);
        const EglSession egl(
            {.api = Api::OpenVg,
             .config = config_for(ColorFormat::Rgba8888, DepthFormat::None, samples)});
        const VGImage source = vgCreateImage(VG_sABGR_8888, 32, 32, VG_IMAGE_QUALITY_BETTER);
        egl.make_current(eglCreatePbufferFromClientBuffer(egl.display, EGL_OPENVG_IMAGE,
                                                          buffer_of(source), egl.config, nullptr),
                         egl.context);
        const EGLImageKHR image = eglCreateImageKHR(
            egl.display, egl.context, EGL_VG_PARENT_IMAGE_KHR, buffer_of(source), nullptr);
        paint(Api::OpenVg, kRed, 1, 0, 1, 1);
        vgFinish();
        EGLint address = 0;
        ASSERT_TRUE(eglQueryImageKHR(egl.display, image, EGL_BITMAP_POINTER_KHR, &address));
        EXPECT_EQ(reinterpret_cast<const Rgba*>(intptr_t{address})[1], kShownRed);
        EXPECT_EQ(pixel(1, 0), kRed);
        eglDestroyImageKHR(egl.display, image);
    }
}

}  // namespace
