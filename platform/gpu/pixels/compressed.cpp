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

// A field of `width` bits at `shift` in a half block.
struct Bits {
    int shift;
    int width;

    constexpr int get(std::uint64_t bits) const {
        return static_cast<int>(bits >> shift) & ((1 << width) - 1);
    }

    // Repeats the top bits, so that the largest value becomes 255.
    constexpr int widen(int value) const { return value << (8 - width) | value >> (2 * width - 8); }

    constexpr int widened(std::uint64_t bits) const { return widen(get(bits)); }
};

// A 5:5:5 colour with a mode bit, a 5:6:5 colour, and two bits for each texel.
namespace ktc {
constexpr std::array<Bits, 3> kFirstColor{{{10, 5}, {5, 5}, {0, 5}}};
constexpr Bits kHasBlack{15, 1};
constexpr std::array<Bits, 3> kSecondColor{{{27, 5}, {21, 6}, {16, 5}}};
constexpr Bits index(int texel) { return {32 + 2 * texel, 2}; }
}  // namespace ktc

// Four bits of alpha for each texel.
constexpr Bits explicit_alpha(int texel) { return {4 * texel, 4}; }

// Two end values and three bits for each texel.
namespace interpolated {
constexpr Bits kFirst{0, 8};
constexpr Bits kSecond{8, 8};
constexpr Bits index(int texel) { return {16 + 3 * texel, 3}; }
}  // namespace interpolated

// Read from the block's bytes in order, as one big-endian word; texels count down the columns.
namespace etc1 {
constexpr Bits kStacked{32, 1};  // the halves lie one above the other, not side by side
constexpr Bits kDifferential{33, 1};
constexpr Bits kSecondTable{34, 3};
constexpr Bits kFirstTable{37, 3};
constexpr Bits magnitude(int texel) { return {texel, 1}; }
constexpr Bits negative(int texel) { return {16 + texel, 1}; }
// Each channel's byte holds both halves' bases: 4 and 4 bits, or 5 bits and a 3-bit difference.
constexpr int channel_shift(int channel) { return 56 - 8 * channel; }
constexpr Bits first_base(int channel) { return {channel_shift(channel) + 4, 4}; }
constexpr Bits second_base(int channel) { return {channel_shift(channel), 4}; }
constexpr Bits base(int channel) { return {channel_shift(channel) + 3, 5}; }
constexpr Bits difference(int channel) { return {channel_shift(channel), 3}; }
}  // namespace etc1

Rgb ktc_color(std::uint64_t bits, int texel) {
    Rgb color;
    const int index = ktc::index(texel).get(bits);
    for (int c = 0; c < 3; ++c) {
        const int a = ktc::kFirstColor[c].widened(bits);
        const int b = ktc::kSecondColor[c].widened(bits);
        const auto palette = ktc::kHasBlack.get(bits)
                                 ? std::array{0, std::max(0, a - b / 4), a, b}
                                 : std::array{a, (5 * a + 3 * b) >> 3, (3 * a + 5 * b) >> 3, b};
        color[c] = palette[index];
    }
    return color;
}

// Ends in rising order give up two steps for 0 and 255.
int interpolated_channel(std::uint64_t bits, int texel) {
    const int first = interpolated::kFirst.get(bits);
    const int second = interpolated::kSecond.get(bits);
    const int index = interpolated::index(texel).get(bits);
    if (index < 2) return index == 0 ? first : second;
    if (first > second) return ((8 - index) * first + (index - 1) * second) / 7;
    if (index >= 6) return index == 6 ? 0 : 255;
    return ((6 - index) * first + (index - 1) * second) / 5;
}

Rgb etc1_color(std::uint64_t little_endian_bits, int x, int y) {
    constexpr int kModifiers[8][2] = {{2, 8},   {5, 17},  {9, 29},   {13, 42},
                                      {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    const std::uint64_t bits = __builtin_bswap64(little_endian_bits);
    const bool second_half = (etc1::kStacked.get(bits) ? y : x) >= kBlockSize / 2;

    const int texel = x * kBlockSize + y;
    const Bits table = second_half ? etc1::kSecondTable : etc1::kFirstTable;
    const int magnitude = kModifiers[table.get(bits)][etc1::magnitude(texel).get(bits)];
    const int modifier = etc1::negative(texel).get(bits) ? -magnitude : magnitude;

    Rgb color;
    for (int c = 0; c < 3; ++c) {
        int base;
        if (etc1::kDifferential.get(bits)) {
            const Bits first = etc1::base(c);
            const int delta = (etc1::difference(c).get(bits) ^ 4) - 4;  // signed
            base = first.widen((first.get(bits) + (second_half ? delta : 0)) & 31);
        } else {
            base = (second_half ? etc1::second_base(c) : etc1::first_base(c)).widened(bits);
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
        return to_color(ktc_color(half_block(block, 1), texel),
                        explicit_alpha(texel).widened(first));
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
