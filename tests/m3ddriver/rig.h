// A small device, and the screen as the user would see it.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>

#include "d3dmruntime.h"
#include "display.h"

namespace k17::d3dm {

using State = RenderState;
using Pixels = std::vector<uint32_t>;

constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                   kWhite = 0xFFFFFFFF;

inline Vector unpacked(uint32_t argb) {
    return {(argb >> 16 & 255) / 255.0f, (argb >> 8 & 255) / 255.0f, (argb & 255) / 255.0f,
            (argb >> 24) / 255.0f};
}

template <class Function>
Vector each_lane(Function function) {
    return {float(function(0)), float(function(1)), float(function(2)), float(function(3))};
}

// As 0xAARRGGBB, like the driver's colours; the display gives R, G, B, A bytes.
inline Pixels screen(int x, int y, int width, int height) {
    Pixels pixels(width * height);
    EXPECT_TRUE(DisplayReadPixels(nullptr, x, y, width, height, pixels.data()));
    for (uint32_t& p : pixels) p = (p & 0xFF00FF00) | (p >> 16 & 255) | (p & 255) << 16;
    return pixels;
}

struct Rig : testing::Test {
    static constexpr int kSize = 8;

    template <class Vertex>
    void bind(uint32_t flags, const std::vector<Vertex>& vertices) {
        device.add(VertexStreamRecord{0, device.make_vertices(flags, vertices)});
    }

    // One frame of the bound stream over black.
    d3dm_result frame(Primitive primitive = Primitive::Points, uint32_t count = 1) {
        device.clear(kBlack).begin_scene().add(DrawRecord{primitive, 0, count}).end_scene();
        return device.present().submit();
    }

    template <class Pixel = uint32_t>
    std::vector<Pixel> read(d3dm_handle surface, const d3dm_rect& rect) {
        std::vector<Pixel> pixels(rect.width() * rect.height());
        EXPECT_EQ(runtime.read_pixels(surface, rect, std::as_writable_bytes(std::span(pixels))), 0);
        return pixels;
    }

    // Draws a point at the origin of clip space. Its colour is judged on the screen, and its alpha
    // in the back buffer.
    void expect_point(const Vector& expected) {
        constexpr int kMiddle = kSize / 2;
        ASSERT_EQ(frame(), S_OK);
        Vector actual = unpacked(screen(kMiddle, kMiddle, 1, 1)[0]);
        actual[3] =
            unpacked(read(device.back_buffer, {kMiddle, kMiddle, kMiddle + 1, kMiddle + 1})[0])[3];
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[c], std::clamp(expected[c], 0.0f, 1.0f), 0.6 / 255)
                << "channel " << c;
    }

    Runtime runtime;
    Device device{runtime, {kSize, kSize}};
};

}  // namespace k17::d3dm
