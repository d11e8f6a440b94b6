// The pixel formats that the GPU samples and draws into, and single pixels in them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace k17::gpu {

using Color = std::array<float, 4>;  // red, green, blue, alpha

// Where alpha stands in a Color and in whatever else is laid out like one; the colours come first.
inline constexpr int kAlphaChannel = 3;

// Channels are named from the most significant bit in 16-bit formats, and in byte order otherwise.
enum class Format : std::uint8_t {
    L8,
    A8,
    La8,
    Rgb565,
    Rgba4444,
    Argb4444,
    Rgba5551,
    Argb1555,
    Rgb888,
    Bgr888,
    Rgbx8888,
    Rgba8888,
    Bgra8888,
    Abgr8888,
    Rgb10A2,
    Rgb10X2,
    L16F,
    A16F,
    La16F,
    Rgb16F,
    Rgbx16F,
    Rgba16F,
    L32F,
    A32F,
    La32F,
    Rgb32F,
    Rgbx32F,
    Rgba32F,
    Depth16,
    Depth24,
    Depth24Stencil8,
    KtcRgb,
    KtcExplicitAlpha,
    KtcInterpolatedAlpha,
    NrxOneChannel,
    NrxTwoChannels,
    Etc1,
    Yuyv,
    Uyvy,
    Yv12,
    Nv21,
    Nv16,
    Count,
};

enum class Encoding : std::uint8_t {
    Packed,  // unsigned fractions in one little-endian word; the only kind that can be drawn into
    Half,
    Float,
    Block,  // compressed, kBlockSize texels square
    PackedYuv,
    PlanarYuv,  // the image is the luma plane
};

inline constexpr int kBlockSize = 4;

struct Channel {
    std::uint8_t shift = 0;
    std::uint8_t bits = 0;  // 0: absent, so that it reads 0, or 1 for alpha

    constexpr std::uint32_t max() const {
        return static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
    }
    bool operator==(const Channel&) const = default;
};

// The planes that follow a luma plane.
struct ChromaLayout {
    std::uint8_t planes = 0;
    std::uint8_t bytes = 0;
    std::uint8_t horizontal_divisor = 1;
    std::uint8_t vertical_divisor = 1;
};

struct FormatInfo {
    Format format;
    Encoding encoding;
    std::uint8_t bytes;                 // of a pixel, or of a block
    std::array<Channel, 4> channels{};  // luminance and depth repeat one channel three times
    ChromaLayout chroma{};

    // Whether a store writes this channel; luminance is stored from red.
    constexpr bool stores(int channel) const {
        return channels[channel].bits != 0 && (channel == 0 || !(channels[channel] == channels[0]));
    }
};

const FormatInfo& format_info(Format format);

constexpr bool is_depth(Format format) {
    return format == Format::Depth16 || format == Format::Depth24 ||
           format == Format::Depth24Stencil8;
}

// The stencil value's place in a Depth24Stencil8 pixel.
inline constexpr std::uint32_t kStencilBits = 0xFF;

// For the Packed, Half and Float encodings. Stores round to the nearest and fill padding with ones.
Color decode_pixel(const FormatInfo& format, const std::byte* pixel);
void encode_pixel(const FormatInfo& format, const Color& color, std::byte* pixel);

// A write mask with every channel; bit 0 is red.
inline constexpr unsigned kAllChannels = 0xF;

// For the Packed encoding: a pixel's word, and the bits of it that the channels of a write mask
// (bit 0 is red) may change. Padding goes with any write.
std::uint32_t pack_pixel(const FormatInfo& format, const Color& color);
std::uint32_t written_bits(const FormatInfo& format, unsigned write_mask);

std::uint16_t float_to_half(float value);
float half_to_float(std::uint16_t value);

}  // namespace k17::gpu
