// KTC, NRX and ETC1 blocks. Each is built from 8-byte halves: a colour, or a single channel.
#include "pixels/compressed.h"

#include <algorithm>
#include <cstring>

namespace k17::gpu {
namespace {

using Rgb = std::array<int, 3>;  // 0 to 255

std::uint64_t half_block(const std::byte* block, int half) {
    std::uint64_t bits;
    std::memcpy(&bits, block + half * sizeof bits, sizeof bits);
    return bits;
}

constexpr int field(std::uint64_t bits, int shift, int width) {
    return static_cast<int>(bits >> shift) & ((1 << width) - 1);
}

// Repeats the top bits, so that the largest value becomes 255.
constexpr int widen(int value, int width) {
    return value << (8 - width) | value >> (2 * width - 8);
}

constexpr int widened_field(std::uint64_t bits, int shift, int width) {
    return widen(field(bits, shift, width), width);
}

// A 5:5:5 colour with a mode bit, a 5:6:5 colour, and two bits for each texel.
Rgb ktc_color(std::uint64_t bits, int texel) {
    const Rgb first{widened_field(bits, 10, 5), widened_field(bits, 5, 5),
                    widened_field(bits, 0, 5)};
    const Rgb second{widened_field(bits, 27, 5), widened_field(bits, 21, 6),
                     widened_field(bits, 16, 5)};
    const bool has_black = field(bits, 15, 1);
    const int index = field(bits, 32 + 2 * texel, 2);
    Rgb color;
    for (int c = 0; c < 3; ++c) {
        const int a = first[c];
        const int b = second[c];
        const auto palette = has_black
                                 ? std::array{0, std::max(0, a - b / 4), a, b}
                                 : std::array{a, (5 * a + 3 * b) >> 3, (3 * a + 5 * b) >> 3, b};
        color[c] = palette[index];
    }
    return color;
}

// Two end values and three bits for each texel. Ends in rising order give up two steps for 0 and
// 255.
int interpolated_channel(std::uint64_t bits, int texel) {
    const int first = field(bits, 0, 8);
    const int second = field(bits, 8, 8);
    const int index = field(bits, 16 + 3 * texel, 3);
    if (index < 2) return index == 0 ? first : second;
    if (first > second) return ((8 - index) * first + (index - 1) * second) / 7;
    if (index >= 6) return index == 6 ? 0 : 255;
    return ((6 - index) * first + (index - 1) * second) / 5;
}

Rgb etc1_color(std::uint64_t little_endian_bits, int x, int y) {
    constexpr int kModifiers[8][2] = {{2, 8},   {5, 17},  {9, 29},   {13, 42},
                                      {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    const std::uint64_t bits = __builtin_bswap64(little_endian_bits);
    const bool stacked = field(bits, 32, 1);
    const bool differential = field(bits, 33, 1);
    const bool second_half = (stacked ? y : x) >= 2;

    const int texel = x * kBlockSize + y;  // ETC1 counts down the columns
    const int magnitude = kModifiers[field(bits, second_half ? 34 : 37, 3)][field(bits, texel, 1)];
    const int modifier = field(bits, 16 + texel, 1) ? -magnitude : magnitude;

    Rgb color;
    for (int c = 0; c < 3; ++c) {
        const int shift = 56 - 8 * c;
        int base;
        if (differential) {
            const int delta = (field(bits, shift, 3) ^ 4) - 4;
            base = widen((field(bits, shift + 3, 5) + (second_half ? delta : 0)) & 31, 5);
        } else {
            base = widened_field(bits, second_half ? shift : shift + 4, 4);
        }
        color[c] = std::clamp(base + modifier, 0, 255);
    }
    return color;
}

Color to_color(const Rgb& rgb, int alpha = 255) {
    return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, alpha / 255.0f};
}

}  // namespace

Color decode_block_texel(Format format, const std::byte* block, int x, int y) {
    const int texel = y * kBlockSize + x;
    const std::uint64_t first = half_block(block, 0);
    switch (format) {
    case Format::KtcRgb:
        return to_color(ktc_color(first, texel));
    case Format::KtcExplicitAlpha:
        return to_color(ktc_color(half_block(block, 1), texel), widened_field(first, 4 * texel, 4));
    case Format::KtcInterpolatedAlpha:
        return to_color(ktc_color(half_block(block, 1), texel), interpolated_channel(first, texel));
    case Format::NrxOneChannel: {
        const int value = interpolated_channel(first, texel);
        return to_color({value, value, value});
    }
    case Format::NrxTwoChannels:
        return to_color({interpolated_channel(first, texel),
                         interpolated_channel(half_block(block, 1), texel), 0});
    default:
        return to_color(etc1_color(first, x, y));
    }
}

}  // namespace k17::gpu
