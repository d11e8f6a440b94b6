// A context with surfaces, and plain pixel arithmetic to judge them by.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "bypass_variable.h"
#include "n2d.h"

using Rgba = std::array<double, 4>;

struct Layout {
    int format, bytes;
    std::array<std::pair<int, int>, 4> channels;  // shift and width of red, green, blue, alpha

    Rgba decode(uint32_t pixel) const {
        Rgba color;
        for (int i = 0; i < 4; ++i) {
            const uint32_t top = (1u << channels[i].second) - 1;
            color[i] = top ? static_cast<double>(pixel >> channels[i].first & top) / top : 1;
        }
        return color;
    }
};

inline constexpr Layout kLayouts[] = {
    {N2D_FORMAT_RGBA4444, 2, {{{12, 4}, {8, 4}, {4, 4}, {0, 4}}}},
    {N2D_FORMAT_ARGB4444, 2, {{{8, 4}, {4, 4}, {0, 4}, {12, 4}}}},
    {N2D_FORMAT_ARGB1555, 2, {{{10, 5}, {5, 5}, {0, 5}, {15, 1}}}},
    {N2D_FORMAT_RGB565, 2, {{{11, 5}, {5, 6}, {0, 5}, {}}}},
    {N2D_FORMAT_ARGB8888, 4, {{{16, 8}, {8, 8}, {0, 8}, {24, 8}}}},
    {N2D_FORMAT_RGBA8888, 4, {{{24, 8}, {16, 8}, {8, 8}, {0, 8}}}},
    {N2D_FORMAT_ABGR8888, 4, {{{0, 8}, {8, 8}, {16, 8}, {24, 8}}}},
    {N2D_FORMAT_RGB888, 3, {{{16, 8}, {8, 8}, {0, 8}, {}}}}};

inline bool contains(const n2d_rect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// Starts full of noise. Positions are those that the application sees under `rotation`.
struct Canvas {
    n2d_surface* surface = nullptr;
    n2d_surface_desc desc;
    Layout layout;
    std::vector<uint8_t> before;
    int rotation = 0;

    int width() const { return rotation % 180 ? desc.height : desc.width; }
    int height() const { return rotation % 180 ? desc.width : desc.height; }
    uint8_t* memory() const { return static_cast<uint8_t*>(desc.cpu_address); }

    int offset(int x, int y) const {
        const int right = desc.width - 1, bottom = desc.height - 1;
        const n2d_point at[] = {{x, y}, {y, bottom - x}, {right - x, bottom - y}, {right - y, x}};
        return at[rotation / 90].y * desc.pitch + at[rotation / 90].x * layout.bytes;
    }
    uint32_t word(const uint8_t* bytes, int x, int y) const {
        uint32_t pixel = 0;
        std::memcpy(&pixel, bytes + offset(x, y), layout.bytes);
        return pixel;
    }
    uint32_t pixel(int x, int y) const { return word(memory(), x, y); }
    Rgba old(int x, int y) const { return layout.decode(word(before.data(), x, y)); }
    void set(int x, int y, uint32_t pixel) {
        for (uint8_t* bytes : {memory(), before.data()})
            std::memcpy(bytes + offset(x, y), &pixel, layout.bytes);
    }

    // Inside `area` each channel is the expected one, rounded (or `slack` further off); outside
    // nothing changed.
    testing::AssertionResult shows(const n2d_rect& area,
                                   const std::function<Rgba(int x, int y)>& expected,
                                   double slack = 1e-4) const {
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                const bool inside = contains(area, x, y);
                const Rgba wanted = inside ? expected(x, y) : old(x, y);
                const Rgba found = layout.decode(pixel(x, y));
                for (int i = 0; i < 4; ++i) {
                    const int top = (1 << layout.channels[i].second) - 1;
                    if (top == 0 ||
                        std::abs(found[i] - wanted[i]) <= 0.5 / top + (inside ? slack : 0))
                        continue;
                    return testing::AssertionFailure()
                           << "channel " << i << " at " << x << ", " << y << " is " << found[i]
                           << ", not " << wanted[i];
                }
            }
        }
        return testing::AssertionSuccess();
    }
};

class Blit2d : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(n2dCreateContext(&context), 0); }
    void TearDown() override { EXPECT_EQ(n2dDestroyContext(context, 0), 0); }

    Canvas canvas(int format, int width, int height, uint32_t flags = 0) {
        Canvas made{.desc = {.format = format, .width = width, .height = height, .flags = flags},
                    .layout = *std::ranges::find(kLayouts, format, &Layout::format)};
        EXPECT_EQ(n2dSurfAlloc(context, &made.surface, &made.desc), 0);
        made.before.resize(made.desc.pitch * height);
        for (uint8_t& byte : made.before) byte = static_cast<uint8_t>(random());
        std::ranges::copy(made.before, made.memory());
        return made;
    }

    void draw_to(const Canvas& target, const n2d_rect* rect = nullptr) {
        n2dSetDstSurface(context, target.surface);
        n2dSetDstRotate(context, target.rotation);
        n2dSetDstRectangle(context, rect);
    }

    void blit(const Canvas& source, const n2d_rect* from, const Canvas& target,
              const n2d_rect* to) {
        draw_to(target, to);
        n2dSetSrcSurface(context, source.surface);
        n2dSetSrcRotate(context, source.rotation);
        n2dSetSrcRectangle(context, from);
        EXPECT_EQ(n2dDrawBlit(context), 0);
        EXPECT_EQ(n2dFinish(context, 0), 0);
    }

    n2d_context* context;
    std::mt19937 random{17};
};

// For the tests of a shortcut itself, which see its packets or its timing: the context has every
// shortcut, whatever K17_BYPASS asks.
class Blit2dShortcuts : public Blit2d {
protected:
    void SetUp() override {
        const k17::test::BypassVariable none(nullptr);
        Blit2d::SetUp();
    }
};

inline constexpr n2d_rect kEverything = {0, 0, 10000, 10000};
