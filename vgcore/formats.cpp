// The table of the image formats that a config can have.
#include "formats.h"

#include <EGL/egl.h>

using namespace k17::vg;

namespace {

// From a 32-bit sRGB format to its premultiplied and its linear twin.
constexpr int kToPremultiplied = VG_sRGBA_8888_PRE - VG_sRGBA_8888;
constexpr int kToLinear = VG_lRGBA_8888 - VG_sRGBA_8888;

// Red, green, blue, alpha.
constexpr struct Row {
    std::array<int32_t, 4> sizes, shifts;
    VGImageFormat format;
} kRows[] = {
    {{8, 8, 8, 0}, {24, 16, 8, 0}, VG_sRGBX_8888}, {{8, 8, 8, 8}, {24, 16, 8, 0}, VG_sRGBA_8888},
    {{5, 6, 5, 0}, {11, 5, 0, 0}, VG_sRGB_565},    {{5, 5, 5, 1}, {11, 6, 1, 0}, VG_sRGBA_5551},
    {{4, 4, 4, 4}, {12, 8, 4, 0}, VG_sRGBA_4444},  {{8, 8, 8, 0}, {16, 8, 0, 24}, VG_sXRGB_8888},
    {{8, 8, 8, 8}, {16, 8, 0, 24}, VG_sARGB_8888}, {{5, 5, 5, 1}, {10, 5, 0, 15}, VG_sARGB_1555},
    {{4, 4, 4, 4}, {8, 4, 0, 12}, VG_sARGB_4444},  {{8, 8, 8, 0}, {8, 16, 24, 0}, VG_sBGRX_8888},
    {{8, 8, 8, 8}, {8, 16, 24, 0}, VG_sBGRA_8888}, {{5, 6, 5, 0}, {0, 5, 11, 0}, VG_sBGR_565},
    {{5, 5, 5, 1}, {1, 6, 11, 0}, VG_sBGRA_5551},  {{4, 4, 4, 4}, {4, 8, 12, 0}, VG_sBGRA_4444},
    {{8, 8, 8, 0}, {0, 8, 16, 24}, VG_sXBGR_8888}, {{8, 8, 8, 8}, {0, 8, 16, 24}, VG_sABGR_8888},
    {{5, 5, 5, 1}, {0, 5, 10, 15}, VG_sABGR_1555}, {{4, 4, 4, 4}, {0, 4, 8, 12}, VG_sABGR_4444},
};

}  // namespace

PixelFormat vg_config_to_image_format(const egl_surface_desc& d) {
    const std::array sizes = {d.red_size, d.green_size, d.blue_size, d.alpha_size};
    const std::array shifts = {d.red_position, d.green_position, d.blue_position, d.alpha_position};
    PixelFormat result = {
        .format = VG_sRGBX_8888, .flags = kFormatSrgb, .bits_per_pixel = 8 * d.bytes_per_pixel};
    for (size_t i = 0; i < sizes.size(); ++i) result.rgba[i] = {sizes[i], shifts[i]};
    for (const Row& row : kRows) {
        if (row.sizes != sizes || row.shifts != shifts) continue;
        const bool premultiplied =
            d.bytes_per_pixel == 4 && d.vg_alpha_format == EGL_VG_ALPHA_FORMAT_PRE;
        const bool linear = d.bytes_per_pixel == 4 && d.vg_colorspace == EGL_VG_COLORSPACE_LINEAR;
        result.format = static_cast<VGImageFormat>(
            row.format + (premultiplied ? kToPremultiplied : 0) + (linear ? kToLinear : 0));
        result.flags = (linear ? 0 : kFormatSrgb) | (premultiplied ? kFormatPremultiplied : 0);
        break;
    }
    return result;
}

egl_surface_desc describe_as_surface(const Image& image) {
    const PixelFormat& format = image.format;
    const auto [red, green, blue, alpha] = format.rgba;
    const int32_t bytes = format.bits_per_pixel / 8;
    return {.width = image.width,
            .height = image.height,
            .red_size = red.size,
            .green_size = green.size,
            .blue_size = blue.size,
            .alpha_size = alpha.size,
            .luminance_size = format.luminance.size,
            .red_position = red.shift,
            .green_position = green.shift,
            .blue_position = blue.shift,
            .alpha_position = alpha.shift,
            .pitch = aligned_to_tiles(image.width) * bytes,
            .bytes_per_pixel = bytes,
            .vg_alpha_format = format.flags & kFormatPremultiplied ? EGL_VG_ALPHA_FORMAT_PRE
                                                                   : EGL_VG_ALPHA_FORMAT_NONPRE,
            .vg_colorspace =
                format.flags & kFormatSrgb ? EGL_VG_COLORSPACE_sRGB : EGL_VG_COLORSPACE_LINEAR};
}
