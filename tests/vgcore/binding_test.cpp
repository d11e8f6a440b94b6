// OpenVG contexts and surfaces, through EGL.
#include <GLES2/gl2.h>

#include <algorithm>
#include <functional>
#include <future>

#include "drawing.h"
#include "formats.h"
#include "os/memory.h"
#include "os/poison.h"

namespace {

using namespace k17::test;

TEST(Binding, APathReachesTheWindowAndSurvivesASwitch) {
    for (const ColorFormat color : {ColorFormat::Rgba4444, ColorFormat::Rgba5551,
                                    ColorFormat::Rgb565, ColorFormat::Rgba8888}) {
        const EglSession session({.api = Api::OpenVg,
                                  .width = 150,
                                  .height = 40,
                                  .window = true,
                                  .config = config_for(color)});
        fill_box(kRed, 120, 0, 20, 10);
        session.swap();
        EXPECT_EQ(session.window_pixel(139, 30), kShownRed);
        EXPECT_EQ(session.window_pixel(139, 29), kShownBlack);

        session.make_current(session.create_pbuffer(8, 8), session.create_context(Api::OpenVg));
        fill_box(kWhite, 0, 0, 200, 200);
        session.make_current();
        fill_box(kBlue, 0, 39, 1, 1);
        session.swap();
        EXPECT_EQ(session.window_pixel(120, 39), kShownRed);
        EXPECT_EQ(session.window_pixel(0, 0), kShownBlue);
        EXPECT_EQ(session.window_pixel(1, 0), kShownBlack);
    }
}

TEST(Binding, FollowsAResizedWindow) {
    const EglSession session({.api = Api::OpenVg, .width = 20, .height = 20, .window = true});
    MoveWindow(session.window, 0, 0, 50, 40, FALSE);
    session.swap();
    fill_box(kRed, 49, 39, 1, 1);
    session.swap();
    EXPECT_EQ(session.window_pixel(49, 0), kShownRed);
}

TEST(Binding, DrawingToAnImagesPbufferChangesTheImage) {
    const EglSession session({.api = Api::OpenVg});
    const VGImage image = vgCreateImage(VG_sRGBA_8888, 100, 50, VG_IMAGE_QUALITY_BETTER);
    vgImageSubData(image, &kBlue, 4, VG_sRGBA_8888, 0, 0, 1, 1);
    const auto pbuffer_of = [&](uintptr_t handle) {
        return eglCreatePbufferFromClientBuffer(session.display, EGL_OPENVG_IMAGE,
                                                reinterpret_cast<EGLClientBuffer>(handle),
                                                session.config, nullptr);
    };
    EXPECT_EQ(pbuffer_of(image + 1), EGL_NO_SURFACE);
    const DWORD free_before = GetLargestFreePhysMem();
    const EGLSurface pbuffer = pbuffer_of(image);
    ASSERT_NE(pbuffer, EGL_NO_SURFACE);
    // 64 rows of 512 bytes, and under the sanitizer a guard page.
    EXPECT_EQ(free_before - GetLargestFreePhysMem(), 32768 + (kPoisoning ? kPageSize : 0));
    session.make_current(pbuffer, session.context);
    fill_box(0x10203040, 99, 49, 1, 1);
    session.make_current();
    eglDestroySurface(session.display, pbuffer);

    vgSetPixels(0, 0, image, 0, 0, 1, 1);
    vgSetPixels(1, 0, image, 99, 49, 1, 1);
    EXPECT_EQ(pixel(0, 0), kBlue);
    EXPECT_EQ(pixel(1, 0), 0x10203040u);
}

TEST(Binding, MapsConfigsToImageFormats) {
    const struct {
        std::array<int32_t, 4> sizes, shifts;
        int bytes, format;
        uint32_t flags;
    } cases[] = {
        {{8, 8, 8, 8}, {16, 8, 0, 24}, 4, VG_lARGB_8888_PRE, k17::vg::kFormatPremultiplied},
        // Only four-byte pixels are premultiplied or linear.
        {{5, 6, 5, 0}, {11, 5, 0, 0}, 2, VG_sRGB_565, k17::vg::kFormatSrgb},
        // A layout that no image format has.
        {{8, 8, 8, 8}, {8, 0, 16, 24}, 4, VG_sRGBX_8888, k17::vg::kFormatSrgb}};
    for (const auto& [sizes, shifts, bytes, format, flags] : cases) {
        const auto mapped = vg_config_to_image_format({.red_size = sizes[0],
                                                       .green_size = sizes[1],
                                                       .blue_size = sizes[2],
                                                       .alpha_size = sizes[3],
                                                       .red_position = shifts[0],
                                                       .green_position = shifts[1],
                                                       .blue_position = shifts[2],
                                                       .alpha_position = shifts[3],
                                                       .bytes_per_pixel = bytes,
                                                       .vg_alpha_format = EGL_VG_ALPHA_FORMAT_PRE,
                                                       .vg_colorspace = EGL_VG_COLORSPACE_LINEAR});
        EXPECT_EQ(mapped.format, format);
        EXPECT_EQ(mapped.flags, flags);
    }
}

TEST(Binding, OnlySharingContextsSeeAHandle) {
    const EglSession session({.api = Api::OpenVg});
    const VGImage image = vgCreateImage(VG_A_8, 3, 2, VG_IMAGE_QUALITY_BETTER);
    const EGLContext sharing = session.create_context(Api::OpenVg, session.context);
    session.make_current(session.surface, session.create_context(Api::OpenVg));
    eglDestroyContext(session.display, session.context);
    EXPECT_EQ(vgGetParameteri(image, VG_IMAGE_WIDTH), 0);
    EXPECT_EQ(vgGetError(), VG_BAD_HANDLE_ERROR);
    session.make_current(session.surface, sharing);
    EXPECT_EQ(vgGetParameteri(image, VG_IMAGE_WIDTH), 3);
}

TEST(Binding, TakesTurnsWithOpenGlEsOnOneSurface) {
    const EglSession session;
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    session.release();
    session.make_current(session.create_pbuffer(4, 4), session.create_context(Api::Es1));
    session.make_current(session.surface, session.create_context(Api::OpenVg));
    fill_box(kRed, 0, 0, 1, 1);
    session.release();

    eglBindAPI(EGL_OPENGL_ES_API);
    session.make_current();
    Rgba row[2];
    glReadPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
    EXPECT_EQ(row[0], kShownRed);
    EXPECT_EQ(row[1], kShownBlue);
}

TEST(Binding, FinishingNeverDrawsIntoTheCurrentOpenGlEsContext) {
    const EglSession session({.api = Api::OpenVg});
    fill_box(kRed, 0, 0, 1, 1);
    const EGLSurface gl_surface = session.create_pbuffer(4, 4);
    const EGLContext gl = session.create_context(Api::Es2);
    session.make_current(gl_surface, gl);
    vgFinish();
    Rgba first;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &first);
    EXPECT_EQ(first, Rgba{});
    EXPECT_EQ(pixel(0, 0), kRed);
}

TEST(Binding, ContextsAndSurfacesGoInAnyOrder) {
    const EglSession session({.api = Api::OpenVg, .width = 4, .height = 4});
    std::array order = {0, 1, 2, 3};
    do {
        const EGLContext context = session.create_context(Api::OpenVg);
        const EGLSurface surface = session.create_pbuffer(4, 4);
        session.make_current(surface, context);
        const std::function<void()> steps[] = {[&] { eglDestroyContext(session.display, context); },
                                               [&] { eglDestroySurface(session.display, surface); },
                                               [&] { session.release(); },
                                               [&] { session.make_current(); }};
        for (const int step : order) {
            vgClear(0, 0, 4, 4);
            steps[step]();
            vgGetError();
        }
    } while (std::ranges::next_permutation(order).found);
    session.make_current();
    fill_box(kRed, 0, 0, 1, 1);
    EXPECT_EQ(pixel(0, 0), kRed);
}

TEST(Binding, AContextThatWentToAnotherThreadIsNoLongerOurs) {
    const EglSession session({.api = Api::OpenVg});
    fill_box(kRed, 0, 0, 1, 1);
    session.release();
    std::async(std::launch::async, [&] {
        eglBindAPI(EGL_OPENVG_API);
        session.make_current();
        EXPECT_EQ(pixel(0, 0), kRed);
        eglDestroyContext(session.display, session.context);
    }).get();
    EXPECT_EQ(vgGetError(), VG_NO_CONTEXT_ERROR);
    session.make_current(session.surface, session.create_context(Api::OpenVg));
    EXPECT_EQ(pixel(0, 0), kRed);
}

}  // namespace
