// The uncompressed pixel formats, and the sizes of their images.
#include "glshim/pixel_formats.h"

#include <initializer_list>

namespace k17::trace::gl {
namespace {

using enum Ygl2ToolsPixelFormat;

struct Row {
    GLenum format;
    GLenum type;
    PixelDescription description;
};

constexpr Row kFormats[] = {
    {GL_RGB, GL_UNSIGNED_BYTE, {Rgb, 3, {8, 8, 8}}},
    {GL_RGB, GL_FLOAT, {Rgb, 3, {32, 32, 32}}},
    {GL_RGB, GL_HALF_FLOAT_OES, {Rgb, 3, {16, 16, 16}}},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {Rgb, 3, {5, 6, 5}}},
    {GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV_EXT, {Rgb, 4, {2, 10, 10, 10}}},
    {GL_RGBA, GL_UNSIGNED_BYTE, {Rgba, 4, {8, 8, 8, 8}}},
    {GL_RGBA, GL_FLOAT, {Rgba, 4, {32, 32, 32, 32}}},
    {GL_RGBA, GL_HALF_FLOAT_OES, {Rgba, 4, {16, 16, 16, 16}}},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, {Rgba, 4, {4, 4, 4, 4}}},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, {Rgba, 4, {5, 5, 5, 1}}},
    {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV_EXT, {Rgba, 4, {2, 10, 10, 10}}},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, {Luminance, 1, {8}}},
    {GL_LUMINANCE, GL_FLOAT, {Luminance, 1, {32}}},
    {GL_LUMINANCE, GL_HALF_FLOAT_OES, {Luminance, 1, {16}}},
    {GL_ALPHA, GL_UNSIGNED_BYTE, {Alpha, 1, {8}}},
    {GL_ALPHA, GL_FLOAT, {Alpha, 1, {32}}},
    {GL_ALPHA, GL_HALF_FLOAT_OES, {Alpha, 1, {16}}},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, {LuminanceAlpha, 2, {8, 8}}},
    {GL_LUMINANCE_ALPHA, GL_FLOAT, {LuminanceAlpha, 2, {32, 32}}},
    {GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_OES, {LuminanceAlpha, 2, {16, 16}}},
    {GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {Depth, 1, {16}}},
    {GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {Depth, 1, {32}}},
    {GL_DEPTH_STENCIL_OES, GL_UNSIGNED_INT_24_8_OES, {DepthStencil, 2, {24, 8}}},
};

}  // namespace

const PixelDescription* describe_pixels(GLenum format, GLenum type) {
    for (const Row& row : kFormats)
        if (row.format == format && row.type == type) return &row.description;
    return nullptr;
}

uint32_t image_bytes(uint32_t bytes_per_pixel, int64_t width, int64_t height, int64_t depth) {
    int64_t size = bytes_per_pixel;
    for (const int64_t side : {width, height, depth}) {
        if (side <= 0 || size > INT32_MAX / side) return 0;
        size *= side;
    }
    return static_cast<uint32_t>(size);
}

}  // namespace k17::trace::gl
