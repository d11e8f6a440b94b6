// Blits, judged by their pixels.
#include "canvas.h"
#include "k17/sysport.h"
#include "surface.h"

namespace {

// The nearest source pixel of each destination pixel.
auto copy_of(const Canvas& source, n2d_rect from, n2d_rect to) {
    return [=, &source](int x, int y) {
        return source.old(from.x + (2 * (x - to.x) + 1) * from.width / (2 * to.width),
                          from.y + (2 * (y - to.y) + 1) * from.height / (2 * to.height));
    };
}

TEST_F(Blit2d, CopiesBetweenAllFormats) {
    const n2d_rect from = {3, 2, 9, 5}, to = {-2, 4, 9, 5};
    for (const Layout& in : kLayouts) {
        const Canvas source = canvas(in.format, 35, 8);
        for (const Layout& out : kLayouts) {
            const Canvas target = canvas(out.format, 11, 8);
            blit(source, &from, target, &to);
            EXPECT_TRUE(target.shows(to, copy_of(source, from, to)))
                << in.format << " to " << out.format;
        }
    }
}

TEST_F(Blit2d, RotatesAndStretchesBetweenAllFrames) {
    const n2d_rect from = {2, 1, 19, 18};
    for (int format : {N2D_FORMAT_ARGB8888, N2D_FORMAT_RGB888}) {
        for (int turns = 0; turns < 16; ++turns) {
            for (const n2d_rect& to : {n2d_rect{5, 3, 19, 18}, n2d_rect{1, 2, 38, 6}}) {
                Canvas source = canvas(format, 24, 21),
                       target = canvas(N2D_FORMAT_ARGB8888, 41, 40);
                source.rotation = turns / 4 * 90;
                target.rotation = turns % 4 * 90;
                blit(source, &from, target, &to);
                EXPECT_TRUE(target.shows(to, copy_of(source, from, to)))
                    << format << " " << turns << " " << to.width;
            }
        }
    }
}

TEST_F(Blit2d, WholeSurfacesFollowTheirRotation) {
    Canvas source = canvas(N2D_FORMAT_RGB565, 40, 20), target = canvas(N2D_FORMAT_RGB565, 20, 40);
    for (Canvas* turned : {&source, &target}) {
        turned->rotation = 90;
        blit(source, nullptr, target, nullptr);
        EXPECT_TRUE(target.shows(kEverything, [&](int x, int y) { return source.old(x, y); }));
        turned->rotation = 0;
    }
}

TEST_F(Blit2d, LinearStretchInterpolates) {
    Canvas source = canvas(N2D_FORMAT_ARGB8888, 2, 1);
    source.set(0, 0, 0xFF000000);
    source.set(1, 0, 0xFFFF0000);
    const Canvas target = canvas(N2D_FORMAT_ARGB8888, 8, 2);
    n2dSetStretchMode(context, N2D_STRETCH_LINEAR);
    blit(source, nullptr, target, nullptr);
    EXPECT_TRUE(target.shows(kEverything, [](int x, int) {
        return Rgba{std::clamp((x + 0.5) / 4 - 0.5, 0.0, 1.0), 0, 0, 1};
    }));
}

TEST_F(Blit2d, OverlappingCopiesReadTheOldPixels) {
    const n2d_rect from = {4, 4, 30, 20};
    const struct {
        n2d_rect to;
        int rotation;
    } cases[] = {
        {{9, 6, 30, 20}, 0}, {{-3, 13, 30, 20}, 0}, {{5, -2, 30, 20}, 270},
        {{3, 4, 30, 20}, 0}, {{0, 1, 30, 40}, 0},
    };
    for (int format : {N2D_FORMAT_RGB565, N2D_FORMAT_RGB888}) {
        for (const auto& [to, rotation] : cases) {
            Canvas both = canvas(format, 45, 45);
            both.rotation = rotation;
            blit(both, &from, both, &to);
            EXPECT_TRUE(both.shows(to, copy_of(both, from, to))) << format << " " << to.x;
        }
    }
}

TEST_F(Blit2d, RectanglesOverlapWhereTheirPixelsDo) {
    const n2d_rect from = {0, 0, 18, 18}, to = {20, 20, 18, 18};
    const Canvas source = canvas(N2D_FORMAT_ARGB8888, 40, 40);
    Canvas upside_down = source;
    upside_down.rotation = 180;
    blit(source, &from, upside_down, &to);
    EXPECT_TRUE(upside_down.shows(to, copy_of(source, from, to)));
}

TEST_F(Blit2d, CompositesByAlphaBlendModeKeyAndMask) {
    constexpr uint32_t kKey = 0x00123456;
    // Takes the blending path, but composites as no blending does.
    constexpr int kOtherBlendMode = N2D_BLEND_SOURCE_OVER + 1;
    const n2d_rect from = {1, 1, 12, 9}, to = {4, 2, 12, 9};
    const n2d_point mask_offset = {3, 2};
    // No surface of a mask format can be allocated, so one is relabelled.
    const Canvas mask = canvas(N2D_FORMAT_ARGB8888, 16, 12);
    mask.surface->format = N2D_FORMAT_MASK_8;
    for (int features = 0; features < 16; ++features) {
        const bool keyed = features & 1, masked = features & 2, faded = features & 4,
                   over = features & 8;
        Canvas source = canvas(N2D_FORMAT_ARGB8888, 14, 11),
               target = canvas(N2D_FORMAT_ARGB8888, 20, 17);
        target.rotation = features % 3 * 90;
        source.set(2, 2, kKey | 0x80000000);
        source.set(3, 2, (kKey + 1) | 0xFF000000);
        n2dSetSrcColorkey(context, kKey, keyed);
        n2dSetMaskSurface(context, masked ? mask.surface : nullptr, &mask_offset);
        n2dSetGlobalAlpha(context, faded ? 100 : 255);
        n2dSetBlendMode(context, over ? N2D_BLEND_SOURCE_OVER : kOtherBlendMode);
        blit(source, &from, target, &to);

        EXPECT_TRUE(target.shows(to, [&](int x, int y) {
            const int u = x - to.x, v = y - to.y;
            Rgba color = source.old(from.x + u, from.y + v);
            double weight = (faded ? 100 / 255.0 : 1) * (over ? std::exchange(color[3], 1) : 1);
            if (masked) weight *= mask.old(mask_offset.x + u, mask_offset.y + v)[3];
            if (keyed && u == 1 && v == 1) weight = 0;
            for (int i = 0; i < 4; ++i)
                color[i] = color[i] * weight + target.old(x, y)[i] * (1 - weight);
            return color;
        })) << features;
    }
}

TEST_F(Blit2d, BlendsOntoEveryFormat) {
    const n2d_rect from = {3, 2, 9, 5}, to = {-2, 4, 9, 5};
    n2dSetBlendMode(context, N2D_BLEND_SOURCE_OVER);
    n2dSetGlobalAlpha(context, 200);
    int turn = 0;
    for (const Layout& in : kLayouts) {
        const Canvas source = canvas(in.format, 35, 8);
        for (const Layout& out : kLayouts) {
            Canvas target = canvas(out.format, 11, 8);
            target.rotation = turn++ % 3 * 90;
            blit(source, &from, target, &to);
            EXPECT_TRUE(target.shows(to,
                                     [&](int x, int y) {
                                         Rgba color = copy_of(source, from, to)(x, y);
                                         const double weight =
                                             std::exchange(color[3], 1) * 200 / 255;
                                         for (int i = 0; i < 4; ++i)
                                             color[i] =
                                                 std::lerp(target.old(x, y)[i], color[i], weight);
                                         return color;
                                     }))
                << in.format << " onto " << out.format;
        }
    }
}

TEST_F(Blit2d, KeysDropOnlyTheirOwnColorInEveryFormat) {
    constexpr uint32_t kKey = 0x9A3C5E71;
    n2dSetSrcColorkey(context, kKey, 1);
    for (const Layout& layout : kLayouts) {
        Canvas source = canvas(layout.format, 4, 1);
        const Canvas target = canvas(layout.format, 4, 1);
        for (int x = 0; x < 3; ++x) source.set(x, 0, kKey ^ 1 << layout.channels[x].first);
        source.set(3, 0, kKey);
        blit(source, nullptr, target, nullptr);
        EXPECT_TRUE(target.shows({0, 0, 3, 1}, [&](int x, int y) { return source.old(x, y); }))
            << layout.format;
    }
}

TEST_F(Blit2d, CallerMemoryUsesItsOwnPitch) {
    const Canvas wide = canvas(N2D_FORMAT_ARGB8888, 96, 8),
                 source = canvas(N2D_FORMAT_ARGB8888, 10, 8);
    Canvas view = wide;
    view.desc.width = 10;
    view.desc.flags = N2D_SURFACE_CALLER_MEMORY;
    ASSERT_EQ(n2dTranslatePhysaddr(context, wide.memory(), &view.desc.gpu_address), 0);
    ASSERT_EQ(n2dSurfAlloc(context, &view.surface, &view.desc), 0);
    blit(source, nullptr, view, nullptr);
    EXPECT_TRUE(wide.shows({0, 0, 10, 8}, [&](int x, int y) { return source.old(x, y); }));
}

TEST_F(Blit2d, StaysRightAndAllocatesNothingWhileBothBuffersWrap) {
    const Canvas source = canvas(N2D_FORMAT_ARGB8888, 48, 40),
                 target = canvas(N2D_FORMAT_ARGB8888, 48, 40);
    n2dSetSrcSurface(context, source.surface);
    os_stats before, after;
    os_get_stats(&before);
    // Each blit writes more than 100 words, and the buffers hold 65,536 each.
    for (int i = 0; i < 48 * 40; ++i) {
        const n2d_rect pixel = {i % 48, i / 48, 1, 1};
        draw_to(target, &pixel);
        n2dSetSrcRectangle(context, &pixel);
        ASSERT_EQ(n2dDrawBlit(context), 0);
    }
    os_get_stats(&after);
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_TRUE(target.shows(kEverything, [&](int x, int y) { return source.old(x, y); }));
}

}  // namespace
