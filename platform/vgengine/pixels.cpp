// Pixel formats and conversion between them.
#include "pixels.h"

#include <cmath>

namespace k17::vg {
namespace {

constexpr int kAlpha = 3;
constexpr uint32_t kAlphaFirst = 1 << 6;
constexpr uint32_t kBlueFirst = 1 << 7;

// By the format's number, without the two bits that give the order of its channels.
constexpr struct BaseFormat {
    std::array<int32_t, 4> sizes;
    int32_t padding;  // in alpha's place
    int32_t luminance;
    uint32_t flags;
    uint32_t orders;  // the order bits that it may have
} kBaseFormats[] = {
    {{8, 8, 8, 0}, 8, 0, kFormatSrgb, kAlphaFirst | kBlueFirst},
    {{8, 8, 8, 8}, 0, 0, kFormatSrgb, kAlphaFirst | kBlueFirst},
    {{8, 8, 8, 8}, 0, 0, kFormatSrgb | kFormatPremultiplied, kAlphaFirst | kBlueFirst},
    {{5, 6, 5, 0}, 0, 0, kFormatSrgb, kBlueFirst},
    {{5, 5, 5, 1}, 0, 0, kFormatSrgb, kAlphaFirst | kBlueFirst},
    {{4, 4, 4, 4}, 0, 0, kFormatSrgb, kAlphaFirst | kBlueFirst},
    {{}, 0, 8, kFormatSrgb, 0},
    {{8, 8, 8, 0}, 8, 0, 0, kAlphaFirst | kBlueFirst},
    {{8, 8, 8, 8}, 0, 0, 0, kAlphaFirst | kBlueFirst},
    {{8, 8, 8, 8}, 0, 0, kFormatPremultiplied, kAlphaFirst | kBlueFirst},
    {{}, 0, 8, 0, 0},
    {{0, 0, 0, 8}, 0, 0, 0, 0},
};

// NaN becomes 0.
float saturate(float value) { return value > 0 ? std::min(value, 1.0f) : 0; }

// The standard's own curve, which differs a little from that of sRGB.
float to_linear(float c) {
    return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.0556f) / 1.0556f, 2.4f);
}
float to_srgb(float c) {
    return c <= 0.00304f ? c * 12.92f : 1.0556f * std::pow(c, 1 / 2.4f) - 0.0556f;
}

uint32_t top_of(Channel channel) { return (1u << channel.size) - 1; }

float read(Channel channel, uint32_t pixel) {
    return channel.size ? static_cast<float>(pixel >> channel.shift & top_of(channel)) /
                              static_cast<float>(top_of(channel))
                        : 1;
}

uint32_t write(Channel channel, float value) {
    return channel.size
               ? static_cast<uint32_t>(saturate(value) * static_cast<float>(top_of(channel)) + 0.5f)
                     << channel.shift
               : 0;
}

}  // namespace

std::optional<PixelFormat> describe_format(VGImageFormat code) {
    const uint32_t order = code & (kAlphaFirst | kBlueFirst);
    const uint32_t index = code & ~order;
    if (index >= std::size(kBaseFormats) || (order & ~kBaseFormats[index].orders))
        return std::nullopt;
    const BaseFormat& base = kBaseFormats[index];

    std::array lowest_first =
        order & kBlueFirst ? std::array{kAlpha, 0, 1, 2} : std::array{kAlpha, 2, 1, 0};
    if (order & kAlphaFirst) std::ranges::rotate(lowest_first, lowest_first.begin() + 1);
    PixelFormat format = {.luminance = {base.luminance, 0}, .format = code, .flags = base.flags};
    int32_t shift = 0;
    for (const int channel : lowest_first) {
        format.rgba[channel] = {base.sizes[channel], shift};
        shift += base.sizes[channel] + (channel == kAlpha ? base.padding : 0);
    }
    format.bits_per_pixel = shift + base.luminance;
    return format;
}

Color Color::in_space_of(const PixelFormat& format) const {
    Color result = {.srgb = (format.flags & kFormatSrgb) != 0};
    std::ranges::transform(rgba, result.rgba.begin(), saturate);
    if (result.srgb == srgb) return result;
    for (int i = 0; i < kAlpha; ++i)
        result.rgba[i] = srgb ? to_linear(result.rgba[i]) : to_srgb(result.rgba[i]);
    return result;
}

std::array<float, 4> unpack(const PixelFormat& format, uint32_t pixel) {
    std::array<float, 4> channels;
    for (int i = 0; i <= kAlpha; ++i)
        channels[i] =
            read(format.luminance.size && i != kAlpha ? format.luminance : format.rgba[i], pixel);
    return channels;
}

uint32_t pack(const PixelFormat& format, const std::array<float, 4>& channels) {
    uint32_t pixel = write(format.luminance, channels[0]);
    for (int i = 0; i <= kAlpha; ++i) pixel |= write(format.rgba[i], channels[i]);
    return pixel;
}

Color decode(const PixelFormat& format, uint32_t pixel) {
    Color color = {unpack(format, pixel), (format.flags & kFormatSrgb) != 0};
    if (format.flags & kFormatPremultiplied) {
        const float alpha = color.rgba[kAlpha];
        for (int i = 0; i < kAlpha; ++i)
            color.rgba[i] = alpha > 0 ? std::min(color.rgba[i] / alpha, 1.0f) : 0;
    }
    return color;
}

uint32_t encode(const PixelFormat& format, const Color& color) {
    if (format.luminance.size) {
        const auto [r, g, b, a] = color.in_space_of(PixelFormat{}).rgba;
        const float grey = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        return pack(format, Color{{grey, grey, grey, a}, false}.in_space_of(format).rgba);
    }
    std::array<float, 4> channels = color.in_space_of(format).rgba;
    if (format.flags & kFormatPremultiplied) {
        for (int i = 0; i < kAlpha; ++i) channels[i] *= channels[kAlpha];
    }
    return pack(format, channels);
}

uint32_t convert(uint32_t pixel, const PixelFormat& from, const PixelFormat& to) {
    const bool same =
        from.rgba == to.rgba && from.luminance == to.luminance && from.flags == to.flags;
    return same ? pixel : encode(to, decode(from, pixel));
}

Image::Image(const PixelFormat& pixel_format, int32_t columns, int32_t rows)
    : format(pixel_format),
      width(columns),
      height(rows),
      pixels(static_cast<size_t>(columns) * static_cast<size_t>(rows)) {}

std::shared_ptr<Image> create_mask(VGImageFormat format, int32_t width, int32_t height) {
    return std::make_shared<Image>(describe_format(format).value(), width, height);
}

void clear_image(Image& image, const std::array<int32_t, 4>& rgba) {
    Color color;
    std::ranges::transform(rgba, color.rgba.begin(),
                           [](int32_t fixed) { return static_cast<float>(fixed) / kFixedOne; });
    std::ranges::fill(image.pixels, encode(image.format, color));
}

void copy_image(const Image& from, Image& to) {
    (Area::of(from) & Area::of(to)).for_each([&](int x, int y) {
        pixel_at(to, x, y) = convert(from.pixels[y * from.width + x], from.format, to.format);
    });
}

}  // namespace k17::vg
