// Fills, gradients, patterns and lines cover exactly their pixels.
#include "canvas.h"

namespace {

constexpr uint32_t kColor = 0x9A3C5E71;

TEST_F(Blit2d, FillsCoverTheirRectangleInsideTheClip) {
    const n2d_rect clip = {1, 2, 37, 31};
    n2dSetFgColor(context, kColor);
    int turn = 0;
    // Drawn with pixels 2, 4 and 1 wide; from outside the surface; larger than a half-word.
    for (const n2d_rect& rect :
         {n2d_rect{10, 5, 20, 30}, n2d_rect{8, 8, 32, 24}, n2d_rect{3, 9, 4, 2},
          n2d_rect{-8, -3, 28, 25}, n2d_rect{-70000, 5, 140001, 3}}) {
        for (const Layout& layout : kLayouts) {
            Canvas target = canvas(layout.format, 44, 36);
            target.rotation = turn++ / 2 % 4 * 90;
            const bool clipped = turn % 2;
            draw_to(target, &rect);
            n2dSetDstClipRect(context, clipped ? &clip : nullptr);
            ASSERT_EQ(n2dDrawRect(context, N2D_FILL_SOLID) | n2dFinish(context, 0), 0);
            EXPECT_TRUE(target.shows(rect,
                                     [&](int x, int y) {
                                         return clipped && !contains(clip, x, y)
                                                    ? target.old(x, y)
                                                    : layout.decode(kColor);
                                     }))
                << rect.x << " in " << layout.format;
        }
    }
}

TEST_F(Blit2dShortcuts, FillsWaitInTheBatchUntilItIsFullOrOvertaken) {
    const Canvas target = canvas(N2D_FORMAT_ARGB8888, 50, 1),
                 source = canvas(N2D_FORMAT_ARGB8888, 1, 1);
    n2dSetFgColor(context, kColor);
    for (int x = 0; x < 43; ++x) {
        EXPECT_NE(target.pixel(0, 0), kColor);
        const n2d_rect pixel = {x, 0, 1, 1};
        draw_to(target, &pixel);
        n2dDrawRect(context, N2D_FILL_SOLID);
    }
    EXPECT_EQ(n2dWaitForTimestamp(context), 0);
    EXPECT_TRUE(
        target.shows({0, 0, 42, 1}, [&](int, int) { return target.layout.decode(kColor); }));

    const n2d_rect last = {42, 0, 1, 1};
    blit(source, nullptr, target, &last);
    EXPECT_EQ(target.pixel(42, 0), source.pixel(0, 0));
}

TEST_F(Blit2d, AReplacingClipMayStartOutsideTheSurface) {
    const Canvas target = canvas(N2D_FORMAT_ARGB8888, 20, 20, N2D_SURFACE_CLIP_REPLACES);
    const n2d_rect clip = {-5, -5, 12, 9};
    draw_to(target);
    n2dSetDstClipRect(context, &clip);
    ASSERT_EQ(n2dDrawRect(context, N2D_FILL_SOLID) | n2dFinish(context, 0), 0);
    EXPECT_TRUE(target.shows(clip, [](int, int) { return Rgba{}; }));
}

TEST_F(Blit2d, GradientsRunFromForegroundToBackground) {
    n2dSetFgColor(context, 0xFFFF0000);
    n2dSetBgColor(context, 0xFF0000FF);
    for (const n2d_rect& rect : {n2d_rect{10, 5, 20, 30}, n2d_rect{3, 4, 1, 1}}) {
        for (int turns = 0; turns < 16; ++turns) {
            const int direction = N2D_GRADIENT_DOWN + turns % 4;
            Canvas target = canvas(N2D_FORMAT_ARGB8888, 40, 36);
            target.rotation = turns / 4 * 90;
            draw_to(target, &rect);
            n2dSetGradientDirection(context, direction);
            ASSERT_EQ(n2dDrawRect(context, N2D_FILL_GRADIENT), 0);
            if (rect.width == 1) {
                EXPECT_TRUE(target.pixel(3, 4) == 0xFFFF0000 || target.pixel(3, 4) == 0xFF0000FF);
                continue;
            }
            // The ramp overshoots its end by 1 / (n (n - 1)) over n pixels.
            const int shorter = std::min(rect.width, rect.height);
            EXPECT_TRUE(target.shows(
                rect,
                [&](int x, int y) {
                    const double down = (y - rect.y) / (rect.height - 1.0),
                                 right = (x - rect.x) / (rect.width - 1.0);
                    const double progress = std::array{down, right, 1 - down, 1 - right}[turns % 4];
                    return Rgba{1 - progress, 0, progress, 1};
                },
                1.0 / (shorter * (shorter - 1))))
                << turns;
        }
    }
}

TEST_F(Blit2d, PatternsTileFromTheRectanglesCorner) {
    const Canvas brush = canvas(N2D_FORMAT_RGB565, 5, 3);
    const n2d_point offset = {3, 2};
    const n2d_rect rect = {4, 5, 20, 13};
    n2dSetBrushSurface(context, brush.surface, &offset);
    for (int rotation : {0, 90, 180, 270}) {
        Canvas target = canvas(N2D_FORMAT_ARGB8888, 30, 26);
        target.rotation = rotation;
        draw_to(target, &rect);
        ASSERT_EQ(n2dDrawRect(context, N2D_FILL_PATTERN), 0);
        const int across = brush.width(), down = brush.height();
        EXPECT_TRUE(target.shows(rect, [&](int x, int y) {
            return brush.old((x - rect.x - offset.x + across) % across,
                             (y - rect.y - offset.y + down) % down);
        })) << rotation;
    }
}

TEST_F(Blit2d, OnlySingleLinesIncludeTheirLastPixel) {
    // Odd lengths, so that no pixel is a tie.
    const n2d_point lines[][2] = {{{2, 3}, {17, 3}},
                                  {{5, 14}, {5, 1}},
                                  {{16, 2}, {1, 9}},
                                  {{-4, -6}, {7, 15}},
                                  {{6, 6}, {6, 6}}};
    n2dSetFgColor(context, kColor);
    int turn = 0;
    for (const uint32_t flags : std::array<uint32_t, 2>{0, N2D_LINE_SINGLE}) {
        for (const auto& [start, end] : lines) {
            Canvas target = canvas(N2D_FORMAT_ARGB8888, 20, 18);
            target.rotation = turn++ % 4 * 90;
            draw_to(target);
            ASSERT_EQ(n2dDrawLine(context, &start, &end, flags) | n2dFlush(context, 0, 0), 0);
            const double steps = std::max(std::abs(end.x - start.x), std::abs(end.y - start.y));
            EXPECT_TRUE(
                target.shows(kEverything,
                             [&](int x, int y) {
                                 for (int i = 0; i < steps + (flags != 0); ++i) {
                                     const double t = i / std::max(steps, 1.0);
                                     if (x == std::lround(start.x + t * (end.x - start.x)) &&
                                         y == std::lround(start.y + t * (end.y - start.y))) {
                                         return target.layout.decode(kColor);
                                     }
                                 }
                                 return target.old(x, y);
                             }))
                << start.x << " " << flags;
        }
    }
}

}  // namespace
