// Creating surfaces, their memory and descriptors, and their use as textures.
#include "heap_watch.h"
#include "scripted_driver.h"

namespace k17::test {
namespace {

using testing::ElementsAre;

using Surfaces = ScriptedEgl;

const std::vector<EGLint> kRgbTexture = {EGL_TEXTURE_FORMAT,      EGL_TEXTURE_RGB,
                                         EGL_TEXTURE_TARGET,      EGL_TEXTURE_2D,
                                         EGL_BIND_TO_TEXTURE_RGB, EGL_TRUE};

TEST_F(Surfaces, PbufferAttributesAreChecked) {
    const struct {
        int width;
        std::vector<EGLint> attributes;
        EGLint error;
        int final_width = 0;
    } cases[] = {
        {4096, {}, EGL_BAD_ALLOC},
        {4096, {EGL_LARGEST_PBUFFER, 2}, EGL_SUCCESS, 2048},
        {2048, {}, EGL_SUCCESS, 2048},
        {2049, {}, EGL_BAD_ALLOC},
        {2049, {EGL_LARGEST_PBUFFER, 1}, EGL_SUCCESS, 2048},
        {-1, {}, EGL_BAD_ATTRIBUTE},
        {0, {}, EGL_SUCCESS, 0},
        {100, kRgbTexture, EGL_BAD_ATTRIBUTE},
        {100,
         {EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGB, EGL_TEXTURE_TARGET, EGL_TEXTURE_2D,
          EGL_LARGEST_PBUFFER, 1},
         EGL_SUCCESS,
         64},
        {16, {EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGB}, EGL_BAD_ATTRIBUTE},
        {16, {EGL_BIND_TO_TEXTURE_RGB, 1, EGL_MIPMAP_TEXTURE, 1}, EGL_BAD_ATTRIBUTE},
        {16, {EGL_VG_COLORSPACE, 1}, EGL_BAD_ATTRIBUTE},
        {16, {EGL_RENDER_BUFFER, EGL_BACK_BUFFER}, EGL_BAD_ATTRIBUTE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const EGLSurface surface = pbuffer(c.width, 16, c.attributes);
        EXPECT_EQ(eglGetError(), c.error);
        EXPECT_EQ(query(surface, EGL_WIDTH), c.error == EGL_SUCCESS ? c.final_width : -99);
        eglDestroySurface(display, surface);
    }
    // The height has the same limit, on its own.
    EGLint largest = 0;
    eglGetConfigAttrib(display, config, EGL_MAX_PBUFFER_HEIGHT, &largest);
    EXPECT_EQ(largest, 2048);
    EXPECT_EQ(query(pbuffer(16, largest), EGL_HEIGHT), largest);
    EXPECT_EQ(eglGetError(), EGL_SUCCESS);
    EXPECT_EQ(pbuffer(16, largest + 1), EGL_NO_SURFACE);
    EXPECT_EQ(eglGetError(), EGL_BAD_ALLOC);
    EXPECT_EGL_FAILURE(eglCreatePixmapSurface(display, config, make_bitmap(4, 4, 32), nullptr),
                       EGL_BAD_MATCH);
}

TEST_F(Surfaces, CreationReportsTheFirstBadArgumentInItsOwnOrder) {
    // Every creation checks the display before anything else. Windows, pbuffers and pixmaps then
    // check the configuration; a client buffer checks its kind first.
    enum class Entry { Window, Pbuffer, Pixmap, ClientBuffer };
    const EGLDisplay no_display = handle(0xdeadbeef);
    const EGLDisplay uninitialized = eglGetDisplay(handle(4));
    const EGLConfig no_config = handle(37);  // identifiers run from 1 to 36
    const HWND no_window = handle(0xdeadbeef);
    const HBITMAP no_pixmap = handle(0xdeadbeef);
    const EGLint no_attributes[] = {EGL_CONFIG_ID, 1, EGL_NONE};
    const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    const HWND good_window = DisplayCreateWindow(0, 0, 4, 4);
    const HBITMAP good_pixmap = make_bitmap(4, 4, 32);

    const struct {
        Entry entry;
        EGLDisplay display;
        EGLConfig config;
        void* native;  // the window, the pixmap or the client buffer
        const EGLint* attributes;
        EGLint error;
    } cases[] = {
        {Entry::Window, no_display, no_config, no_window, no_attributes, EGL_BAD_DISPLAY},
        {Entry::Window, EGL_NO_DISPLAY, no_config, no_window, no_attributes, EGL_BAD_DISPLAY},
        {Entry::Window, uninitialized, no_config, no_window, no_attributes, EGL_NOT_INITIALIZED},
        {Entry::Window, display, no_config, no_window, no_attributes, EGL_BAD_CONFIG},
        {Entry::Window, display, nullptr, no_window, no_attributes, EGL_BAD_CONFIG},
        {Entry::Window, display, config, no_window, no_attributes, EGL_BAD_NATIVE_WINDOW},
        {Entry::Window, display, config, good_window, no_attributes, EGL_BAD_ATTRIBUTE},
        {Entry::Window, display, config, good_window, nullptr, EGL_SUCCESS},

        {Entry::Pbuffer, no_display, no_config, nullptr, no_attributes, EGL_BAD_DISPLAY},
        {Entry::Pbuffer, uninitialized, no_config, nullptr, no_attributes, EGL_NOT_INITIALIZED},
        {Entry::Pbuffer, display, no_config, nullptr, no_attributes, EGL_BAD_CONFIG},
        {Entry::Pbuffer, display, config, nullptr, no_attributes, EGL_BAD_ATTRIBUTE},
        {Entry::Pbuffer, display, config, nullptr, size, EGL_SUCCESS},

        // No configuration can draw to a pixmap, and that is found before the pixmap is read.
        {Entry::Pixmap, no_display, no_config, no_pixmap, no_attributes, EGL_BAD_DISPLAY},
        {Entry::Pixmap, uninitialized, no_config, no_pixmap, no_attributes, EGL_NOT_INITIALIZED},
        {Entry::Pixmap, display, no_config, no_pixmap, no_attributes, EGL_BAD_CONFIG},
        {Entry::Pixmap, display, config, no_pixmap, no_attributes, EGL_BAD_MATCH},
        {Entry::Pixmap, display, config, good_pixmap, nullptr, EGL_BAD_MATCH},

        {Entry::ClientBuffer, no_display, no_config, nullptr, no_attributes, EGL_BAD_DISPLAY},
        {Entry::ClientBuffer, uninitialized, no_config, nullptr, no_attributes,
         EGL_NOT_INITIALIZED},
        {Entry::ClientBuffer, display, no_config, nullptr, no_attributes, EGL_BAD_PARAMETER},
        {Entry::ClientBuffer, display, no_config, kVgImageBuffer, no_attributes, EGL_BAD_CONFIG},
        {Entry::ClientBuffer, display, config, kVgImageBuffer, no_attributes, EGL_BAD_ATTRIBUTE},
        {Entry::ClientBuffer, display, config, kVgImageBuffer, nullptr, EGL_BAD_MATCH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EGLSurface surface = EGL_NO_SURFACE;
        switch (c.entry) {
        case Entry::Window:
            surface = eglCreateWindowSurface(c.display, c.config, c.native, c.attributes);
            break;
        case Entry::Pbuffer:
            surface = eglCreatePbufferSurface(c.display, c.config, c.attributes);
            break;
        case Entry::Pixmap:
            surface = eglCreatePixmapSurface(c.display, c.config, c.native, c.attributes);
            break;
        case Entry::ClientBuffer:
            // The kind is bad exactly when the buffer is missing too.
            surface = eglCreatePbufferFromClientBuffer(
                c.display, c.native ? EGL_OPENVG_IMAGE : EGL_OPENVG_IMAGE + 1, c.native, c.config,
                c.attributes);
            break;
        }
        EXPECT_EQ(eglGetError(), c.error);
        EXPECT_EQ(surface != EGL_NO_SURFACE, c.error == EGL_SUCCESS);
        // A failure keeps no memory. A 4 by 4 pbuffer is laid out as 32 by 32 pixels of 4 bytes.
        EXPECT_EQ(script().gpu_bytes,
                  c.error == EGL_SUCCESS && c.entry == Entry::Pbuffer ? 32 * 4 * 32 : 0);
        if (surface) eglDestroySurface(display, surface);
    }
}

TEST_F(Surfaces, LargestPbufferIsHalvedUntilItFits) {
    script().gpu_budget = 100'000;
    EXPECT_EGL_FAILURE(pbuffer(512, 256), EGL_BAD_ALLOC);
    const EGLSurface surface = pbuffer(512, 256, {EGL_LARGEST_PBUFFER, 1});
    EXPECT_EQ(query(surface, EGL_WIDTH), 128);
    EXPECT_EQ(query(surface, EGL_HEIGHT), 64);
}

TEST_F(Surfaces, MemoryFollowsSizeFormatAndSamples) {
    // 100 by 50 pixels are laid out as 128 by 64 in S bytes. With samples a colour buffer takes
    // 2 S, and the multisample buffer S per sample for a pbuffer, 2 S per sample for a window.
    constexpr int64_t k8888 = 128 * 4 * 64, k565 = 128 * 2 * 64;
    const struct {
        bool window;
        ColorFormat color;
        int samples;
        int pitch;
        int64_t bytes;
    } cases[] = {
        {false, ColorFormat::Rgba8888, 0, 128 * 4, k8888},
        {false, ColorFormat::Rgba8888, 4, 128 * 4, 2 * k8888 + 4 * k8888},
        {true, ColorFormat::Rgb565, 0, 128 * 2, 2 * k565},
        {true, ColorFormat::Rgb565, 4, 128 * 2, 2 * (2 * k565) + 4 * (2 * k565)},
    };
    for (const auto& c : cases) {
        config = config_for(c.color, DepthFormat::None, c.samples);
        const EGLSurface surface = c.window ? window_surface(100, 50) : pbuffer(100, 50);
        ASSERT_TRUE(bind(surface, context()));
        EXPECT_EQ(script().last_desc.pitch, c.pitch);
        EXPECT_EQ(script().gpu_bytes, c.bytes);
        eglDestroySurface(display, surface);
        release();
    }
}

TEST_F(Surfaces, DescriptorAndLockReportTheirOwnPositions) {
    using Positions = std::array<EGLint, 4>;
    const struct {
        ColorFormat color;
        Positions described, stored;
    } cases[] = {
        {ColorFormat::Rgba4444, {8, 4, 0, 12}, {12, 8, 4, 0}},
        {ColorFormat::Rgba5551, {10, 5, 0, 15}, {11, 6, 1, 0}},
        {ColorFormat::Rgb565, {11, 5, 0, 0}, {11, 5, 0, 0}},
        {ColorFormat::Rgba8888, {16, 8, 0, 24}, {0, 8, 16, 24}},
    };
    for (const auto& c : cases) {
        config = config_for(c.color);
        const EGLSurface surface = pbuffer();
        ASSERT_TRUE(bind(surface, context()));
        const egl_surface_desc& d = script().last_desc;
        EXPECT_EQ(Positions({d.red_position, d.green_position, d.blue_position, d.alpha_position}),
                  c.described);
        EXPECT_EQ(d.surface_class, egl_surface_class::Pbuffer);

        EXPECT_EQ(query(surface, EGL_BITMAP_POINTER_KHR), 0);
        EXPECT_EQ(eglGetError(), EGL_BAD_SURFACE);
        ASSERT_TRUE(eglLockSurfaceKHR(display, surface, nullptr));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(query(surface, EGL_BITMAP_PIXEL_RED_OFFSET_KHR + i), c.stored[i]);
    }
}

TEST_F(Surfaces, WindowQueriesAndAttributes) {
    const EGLSurface surface = window_surface(100, 50);
    EXPECT_EQ(query(surface, EGL_SURFACE_TYPE), EGL_SURFACE_KIND_WINDOW_BRENNIC);
    // Ten thousandths of a millimetre per pixel, on a display of 152 by 91 millimetres.
    constexpr int kHorizontal = 152 * 10000 / kScreenWidth, kVertical = 91 * 10000 / kScreenHeight;
    EXPECT_EQ(query(surface, EGL_HORIZONTAL_RESOLUTION), kHorizontal);
    EXPECT_EQ(query(surface, EGL_VERTICAL_RESOLUTION), kVertical);
    EXPECT_EQ(query(surface, EGL_PIXEL_ASPECT_RATIO), kHorizontal * 100 / (kVertical / 100));
    EXPECT_EQ(query(pbuffer(), EGL_PIXEL_ASPECT_RATIO), EGL_UNKNOWN);
    script().screen_height_mm = 4;  // a vertical resolution of 83
    EXPECT_EQ(query(window_surface(1, 1), EGL_PIXEL_ASPECT_RATIO), EGL_UNKNOWN);
    EXPECT_EQ(query(surface, EGL_TEXTURE_FORMAT), -99);
    EXPECT_EQ(eglGetError(), EGL_SUCCESS);
    EXPECT_EGL_FAILURE(eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, 0), EGL_BAD_PARAMETER);
    EXPECT_EGL_FAILURE(eglSurfaceAttrib(display, surface, EGL_WIDTH, 0), EGL_BAD_ATTRIBUTE);

    const EGLSurface texture = pbuffer(4, 4, kRgbTexture);
    for (const auto& [level, stored] : {std::pair{40, 11}, {12, 11}, {11, 11}, {0, 0}, {-1, 0}}) {
        EXPECT_TRUE(eglSurfaceAttrib(display, texture, EGL_MIPMAP_LEVEL, level));
        EXPECT_EQ(query(texture, EGL_MIPMAP_LEVEL), stored) << level;
    }
}

TEST_F(Surfaces, WindowBuffersFollowTheWindowUnlessFixed) {
    const EGLSurface surface = window_surface(32, 32);
    const EGLContext current = context();
    ASSERT_TRUE(bind(surface, current));
    const uint32_t serial = script().last_desc.color_buffers[0]->serial;
    ASSERT_TRUE(bind(surface, current));
    EXPECT_EQ(script().last_desc.color_buffers[0]->serial, serial);

    MoveWindow(window, 0, 0, 64, 32, FALSE);
    EXPECT_EQ(script().callbacks.load()->revalidate_window(), 1);
    EXPECT_EQ(script().last_desc.width, 64);
    EXPECT_EQ(script().gpu_bytes, 2 * 64 * 32 * 4);

    eglSurfaceAttrib(display, surface, EGL_RESIZE_MODE_BRENNIC, EGL_RESIZE_FIXED_BRENNIC);
    MoveWindow(window, 0, 0, 96, 32, FALSE);
    EXPECT_TRUE(eglSwapBuffers(display, surface));
    EXPECT_EQ(query(surface, EGL_WIDTH), 64);
    ASSERT_TRUE(bind(surface, current));
    EXPECT_EQ(query(surface, EGL_WIDTH), 96);

    DestroyWindow(window);
    EXPECT_EGL_FAILURE(bind(surface, current), EGL_BAD_NATIVE_WINDOW);
}

TEST_F(Surfaces, WindowAnswersItsWindowsSizeUntilItHasBuffers) {
    const EGLSurface surface = window_surface(320, 240);
    EXPECT_EQ(query(surface, EGL_WIDTH), 320);
    EXPECT_EQ(query(surface, EGL_HEIGHT), 240);
    MoveWindow(window, 0, 0, 200, 100, FALSE);
    EXPECT_EQ(query(surface, EGL_WIDTH), 200);
    EXPECT_EQ(query(surface, EGL_HEIGHT), 100);
    EXPECT_EQ(script().gpu_bytes, 0);  // the buffers still wait for the first eglMakeCurrent

    ASSERT_TRUE(bind(surface, context()));
    EXPECT_EQ(script().gpu_bytes, 2 * 224 * 128 * 4);
    MoveWindow(window, 0, 0, 64, 32, FALSE);
    EXPECT_EQ(query(surface, EGL_WIDTH), 200);  // until the buffers follow
    EXPECT_EQ(query(surface, EGL_HEIGHT), 100);
}

TEST_F(Surfaces, FailedWindowAllocationIsTriedAgain) {
    const EGLSurface surface = window_surface(64, 64);
    const EGLContext current = context();
    script().gpu_budget = 64 * 64 * 4;  // one buffer of two
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EGL_FAILURE(bind(surface, current), EGL_BAD_ALLOC);
    EXPECT_EQ(script().gpu_bytes, 0);
    script().gpu_budget = INT64_MAX;
    EXPECT_TRUE(bind(surface, current));
}

TEST_F(Surfaces, TextureGetsTightRowsFromTheBottomUp) {
    const EGLSurface surface = pbuffer(2, 2, kRgbTexture);
    EXPECT_EGL_FAILURE(eglBindTexImage(display, surface, EGL_BACK_BUFFER), EGL_BAD_ACCESS);
    ASSERT_TRUE(bind(surface, context()));
    auto* pixels = static_cast<uint8_t*>(script().last_desc.color_buffers[0]->hostptr);
    for (uint8_t i = 0; i < 8; ++i) pixels[i] = i, pixels[128 + i] = 10 + i;

    HeapWatch heap;
    heap.exhausted = true;
    EXPECT_EGL_FAILURE(eglBindTexImage(display, surface, EGL_BACK_BUFFER), EGL_BAD_ALLOC);
    heap.exhausted = false;
    script().take_calls();
    EXPECT_TRUE(eglBindTexImage(display, surface, EGL_BACK_BUFFER));
    EXPECT_THAT(script().take_calls(), ElementsAre("es.flush", "es.finish", "es.bind_tex_image"));
    EXPECT_THAT(script().last_texels, ElementsAre(10, 11, 12, 14, 15, 16, 0, 1, 2, 4, 5, 6));
    EXPECT_EGL_FAILURE(eglBindTexImage(display, surface, EGL_BACK_BUFFER), EGL_BAD_ACCESS);
    EXPECT_EGL_FAILURE(eglBindTexImage(display, pbuffer(), EGL_BACK_BUFFER), EGL_BAD_MATCH);
}

TEST_F(Surfaces, TextureBindingEndsInFourWays) {
    const EGLSurface target = pbuffer(), texture = pbuffer(2, 2, kRgbTexture);
    const EGLContext current = context();
    const auto bind_texture = [&] {
        ASSERT_TRUE(bind(target, current) && eglBindTexImage(display, texture, EGL_BACK_BUFFER));
        script().take_calls();
    };
    const auto release_texture = [&] {
        return eglReleaseTexImage(display, texture, EGL_BACK_BUFFER);
    };

    bind_texture();
    EXPECT_TRUE(release_texture());
    EXPECT_THAT(script().take_calls(), ElementsAre("es.release_tex_image"));

    bind_texture();
    EXPECT_EGL_FAILURE(bind(texture, current), EGL_BAD_SURFACE);
    script().texture_replaced = 1;
    EXPECT_TRUE(bind(texture, current));
    script().texture_replaced = 0;

    bind_texture();
    eglDestroyContext(display, context());  // any context of the display
    EXPECT_EGL_FAILURE(release_texture(), EGL_BAD_SURFACE);

    bind_texture();
    eglDestroyContext(display, current);
    eglMakeCurrent(EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EXPECT_THAT(script().take_calls(), ElementsAre("es.flush", "es.finish", "es.release_tex_image",
                                                   "destroy_context", "TerminateFlipping 5"));
}

TEST_F(Surfaces, PbufferOfAVgImageKeepsItsRecord) {
    const auto create = [&](EGLClientBuffer buffer, EGLConfig with) {
        return eglCreatePbufferFromClientBuffer(display, EGL_OPENVG_IMAGE, buffer, with, nullptr);
    };
    EXPECT_EGL_FAILURE(create(kVgImageBuffer, config), EGL_BAD_MATCH);  // OpenVG is not loaded
    const EGLContext vg = context(Api::OpenVg);
    EXPECT_EGL_FAILURE(create(nullptr, config), EGL_BAD_PARAMETER);
    EXPECT_EGL_FAILURE(create(handle(8), config), EGL_BAD_ACCESS);
    EXPECT_EGL_FAILURE(create(kVgImageBuffer, config_for(ColorFormat::Rgb565)), EGL_BAD_MATCH);
    script().refuse_description = true;
    EXPECT_EGL_FAILURE(create(kVgImageBuffer, config), EGL_BAD_MATCH);
    script().refuse_description = false;
    EXPECT_EQ(script().live_records, 0);

    script().take_calls();
    const EGLSurface surface = create(kVgImageBuffer, config);
    script().image_busy = 1;
    EXPECT_EGL_FAILURE(bind(surface, vg), EGL_BAD_ACCESS);
    script().image_busy = 0;
    script().take_calls();
    ASSERT_TRUE(bind(surface, vg));
    EXPECT_EQ(script().live_records, 1);
    EXPECT_EQ(script().last_desc.surface_class, egl_surface_class::ClientBuffer);
    EXPECT_EQ(script().last_desc.red_position, 24);
    EXPECT_EQ(query(surface, EGL_VG_ALPHA_FORMAT), EGL_VG_ALPHA_FORMAT_PRE);
    EXPECT_EGL_FAILURE(create(kVgImageBuffer, config), EGL_BAD_ACCESS);

    release();
    eglDestroySurface(display, surface);
    EXPECT_THAT(script().take_calls(), ElementsAre("vg.bind_image_target", "vg.finish",
                                                   "vg.unbind_image_target", "vg.release_image"));
}

}  // namespace
}  // namespace k17::test
