// The format table, and conversion of single pixels.
#include "gpu/format.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "pixels/format_table.h"

namespace k17::gpu {
namespace {

static_assert(std::endian::native == std::endian::little);

using enum Encoding;

template <class T>
T load(const std::byte* source) {
    T value;
    std::memcpy(&value, source, sizeof value);
    return value;
}

std::uint32_t load_word(const std::byte* pixel, int bytes) {
    if (bytes == 4) return load<std::uint32_t>(pixel);
    std::uint32_t word = 0;
    for (int i = 0; i < bytes; ++i) word |= std::to_integer<std::uint32_t>(pixel[i]) << (8 * i);
    return word;
}

void store_float(const FormatInfo& format, float value, std::byte* destination) {
    if (format.encoding == Half) {
        const std::uint16_t half = float_to_half(value);
        std::memcpy(destination, &half, sizeof half);
    } else {
        std::memcpy(destination, &value, sizeof value);
    }
}

std::uint32_t channel_bits(const FormatInfo& format, unsigned write_mask) {
    std::uint32_t bits = 0;
    for (int c = 0; c < 4; ++c) {
        if (format.stores(c) && (write_mask >> c & 1)) {
            bits |= format.channels[c].max() << format.channels[c].shift;
        }
    }
    return bits;
}

std::uint32_t padding_bits(const FormatInfo& format) { return ~channel_bits(format, kAllChannels); }

constexpr std::uint32_t kHalfSign = 0x8000;
constexpr std::uint32_t kHalfInfinity = 0x7C00;
constexpr std::uint32_t kHalfQuietNan = 0x7E00;
constexpr std::uint32_t kHalfSmallestNormal = 0x0400;
constexpr std::uint32_t kFloatInfinity = 0x7F800000;
constexpr int kDroppedMantissaBits = 13;
constexpr std::uint32_t kExponentBiasGap = (127 - 15) << 23;

}  // namespace

const FormatInfo& format_info(Format format) { return format_row(format); }

Color decode_pixel(const FormatInfo& format, const std::byte* pixel) {
    Color color{0, 0, 0, 1};
    const std::uint32_t word = format.encoding == Packed ? load_word(pixel, format.bytes) : 0;
    for (int c = 0; c < 4; ++c) {
        const Channel channel = format.channels[c];
        if (channel.bits == 0) continue;
        if (format.encoding == Packed) {
            color[c] = static_cast<float>(word >> channel.shift & channel.max()) /
                       static_cast<float>(channel.max());
        } else if (format.encoding == Half) {
            color[c] = half_to_float(load<std::uint16_t>(pixel + channel.shift / 8));
        } else {
            color[c] = load<float>(pixel + channel.shift / 8);
        }
    }
    return color;
}

void encode_pixel(const FormatInfo& format, const Color& color, std::byte* pixel) {
    if (format.encoding == Packed) {
        const std::uint32_t word = pack_pixel(format, color);
        for (int i = 0; i < format.bytes; ++i) pixel[i] = static_cast<std::byte>(word >> (8 * i));
        return;
    }
    const int size =
        static_cast<int>(format.encoding == Half ? sizeof(std::uint16_t) : sizeof(float));
    store_float(format, 1, pixel + format.bytes - size);  // the padding, where there is any
    for (int c = 0; c < 4; ++c) {
        if (format.stores(c)) store_float(format, color[c], pixel + format.channels[c].shift / 8);
    }
}

std::uint32_t pack_pixel(const FormatInfo& format, const Color& color) {
    std::uint32_t word = ~0u;
    for (int c = 0; c < 4; ++c) {
        if (!format.stores(c)) continue;
        const Channel channel = format.channels[c];
        const float value = color[c] > 0 ? (color[c] < 1 ? color[c] : 1) : 0;
        // Each rounds as the fragment stage does, so that a clear and a draw of one value agree.
        const auto steps = is_depth(format.format)
                               ? static_cast<std::uint32_t>(double{value} * channel.max() + 0.5)
                               : static_cast<std::uint32_t>(value * channel.max() + 0.5f);
        word = (word & ~(channel.max() << channel.shift)) | steps << channel.shift;
    }
    return word;
}

std::uint32_t written_bits(const FormatInfo& format, unsigned write_mask) {
    const std::uint32_t bits = channel_bits(format, write_mask);
    return bits ? bits | padding_bits(format) : 0;
}

std::uint16_t float_to_half(float value) {
    const std::uint32_t sign = std::signbit(value) ? kHalfSign : 0;
    const float magnitude = std::fabs(value);
    std::uint32_t half;
    if (std::isnan(value)) {
        half = kHalfQuietNan;
    } else if (magnitude >= 65520.0f) {  // halfway from the largest half to 2^16
        half = kHalfInfinity;
    } else if (magnitude < 0x1p-14f) {
        half = static_cast<std::uint32_t>(std::nearbyint(magnitude * 0x1p24f));
    } else {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude) - kExponentBiasGap;
        const std::uint32_t odd = bits >> kDroppedMantissaBits & 1;
        half = (bits + (1u << (kDroppedMantissaBits - 1)) - 1 + odd) >> kDroppedMantissaBits;
    }
    return static_cast<std::uint16_t>(sign | half);
}

float half_to_float(std::uint16_t value) {
    const std::uint32_t bits = value & ~kHalfSign;
    const std::uint32_t widened = bits << kDroppedMantissaBits;
    float magnitude;
    if (bits < kHalfSmallestNormal) {
        magnitude = static_cast<float>(bits) * 0x1p-24f;
    } else if (bits < kHalfInfinity) {
        magnitude = std::bit_cast<float>(widened + kExponentBiasGap);
    } else {
        magnitude = std::bit_cast<float>(widened | kFloatInfinity);
    }
    return value & kHalfSign ? -magnitude : magnitude;
}

}  // namespace k17::gpu
