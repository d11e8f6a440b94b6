// Colours, image formats, and copies between rectangles of pixels.
#pragma once

#include <algorithm>
#include <optional>

#include "vgengine.h"

namespace k17::vg {

// Not premultiplied.
struct Color {
    std::array<float, 4> rgba;
    bool srgb = true;

    Color in_space_of(const PixelFormat& format) const;
};

// Nothing for a format of less than a byte, or an unknown one.
std::optional<PixelFormat> describe_format(VGImageFormat format);

// The channels as they are stored, from 0 to 1. A missing one reads as 1.
std::array<float, 4> unpack(const PixelFormat& format, uint32_t pixel);
uint32_t pack(const PixelFormat& format, const std::array<float, 4>& channels);

Color decode(const PixelFormat& format, uint32_t pixel);
uint32_t encode(const PixelFormat& format, const Color& color);
uint32_t convert(uint32_t pixel, const PixelFormat& from, const PixelFormat& to);

// Half-open. Wide enough for any sum of the API's coordinates.
struct Area {
    int64_t x0, y0, x1, y1;

    static Area at(int64_t x, int64_t y, int64_t width, int64_t height) {
        return {x, y, x + width, y + height};
    }
    static Area of(const Image& image) { return {0, 0, image.width, image.height}; }

    Area operator&(const Area& b) const {
        return {std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1)};
    }
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }

    // The area must have been cut to an image.
    void for_each(auto visit) const {
        for (int64_t y = y0; y < y1; ++y) {
            for (int64_t x = x0; x < x1; ++x) visit(static_cast<int>(x), static_cast<int>(y));
        }
    }
};

inline uint32_t& pixel_at(Image& image, int64_t x, int64_t y) {
    return image.pixels[static_cast<size_t>(y * image.width + x)];
}

}  // namespace k17::vg
