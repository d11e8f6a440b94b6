// A KTC block covers 4 x 4 texels: eight bytes of alpha where the variant has any, then two
// colours and sixteen 2-bit indices into a palette made from them.
#include "texture/ktc.h"

#include "texture/texel_convert.h"
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

constexpr int kHalfBlockBytes = 8;
constexpr int kBlockTexels = kBlockSide * kBlockSide;
constexpr int kColorEndsBytes = 4;  // two 16-bit colours, before the indices
constexpr int kColorIndexBits = 2;
constexpr int kAlphaEndsBits = 16;  // two alpha bytes, before the indices
constexpr int kAlphaIndexBits = 3;

constexpr uint32_t low_bits(int count) { return (1u << count) - 1; }

using Palette = std::array<Rgba8, 4>;

Palette make_palette(const uint8_t* color_block) {
    constexpr uint32_t kModeBit = 0x8000;
    const uint32_t word = load_word(color_block);
    const Rgba8 first = {widen<5>(word >> 10), widen<5>(word >> 5), widen<5>(word), 255};
    const Rgba8 last = unpack_565(load_word(color_block + 2));

    Palette palette = {first, first, first, last};
    for (int channel = 0; channel < 3; ++channel) {
        const int a = first[channel];
        const int b = last[channel];
        if (word & kModeBit) {
            palette[0][channel] = 0;
            palette[1][channel] = static_cast<uint8_t>(std::max(0, a - b / 4));
        } else {
            palette[1][channel] = static_cast<uint8_t>((5 * a + 3 * b) >> 3);
            palette[2][channel] = static_cast<uint8_t>((3 * a + 5 * b) >> 3);
        }
    }
    return palette;
}

uint8_t explicit_alpha(const uint8_t* block, int texel) {
    return widen<4>(block[texel / 2] >> (texel % 2 * 4));
}

// Two end values and 3-bit indices. The order of the ends chooses between six steps from one to
// the other, and four steps plus 0 and 255.
uint8_t interpolated_alpha(const uint8_t* block, int texel) {
    uint64_t bits;
    std::memcpy(&bits, block, sizeof bits);
    const int index = static_cast<int>(bits >> (kAlphaEndsBits + kAlphaIndexBits * texel) &
                                       low_bits(kAlphaIndexBits));
    if (index < 2) return block[index];
    const int steps = block[0] > block[1] ? 7 : 5;
    if (index > steps) return index == 6 ? 0 : 255;
    return static_cast<uint8_t>(((steps + 1 - index) * block[0] + (index - 1) * block[1]) / steps);
}

std::array<Rgba8, kBlockTexels> decode_block(const uint8_t* block, KtcVariant variant) {
    const uint8_t* color_block = variant == KtcVariant::Rgb ? block : block + kHalfBlockBytes;
    const Palette palette = make_palette(color_block);
    const uint8_t* indices = color_block + kColorEndsBytes;
    constexpr int kIndicesPerByte = 8 / kColorIndexBits;
    std::array<Rgba8, kBlockTexels> texels;
    for (int i = 0; i < kBlockTexels; ++i) {
        const int shift = i % kIndicesPerByte * kColorIndexBits;
        texels[i] = palette[indices[i / kIndicesPerByte] >> shift & low_bits(kColorIndexBits)];
        if (variant == KtcVariant::ExplicitAlpha) texels[i][3] = explicit_alpha(block, i);
        if (variant == KtcVariant::InterpolatedAlpha) texels[i][3] = interpolated_alpha(block, i);
    }
    return texels;
}

}  // namespace

uint64_t es2_ktc_decode(const uint8_t* blocks, int32_t width, int32_t height, KtcVariant variant,
                        uint8_t* pixels) {
    const int32_t texel_bytes = variant == KtcVariant::Rgb ? 3 : 4;
    const int32_t block_bytes = variant == KtcVariant::Rgb ? kHalfBlockBytes : 2 * kHalfBlockBytes;
    for (int32_t top = 0; pixels && top < height; top += kBlockSide) {
        for (int32_t left = 0; left < width; left += kBlockSide, blocks += block_bytes) {
            const std::array<Rgba8, kBlockTexels> texels = decode_block(blocks, variant);
            for (int32_t y = top; y < std::min(top + kBlockSide, height); ++y)
                for (int32_t x = left; x < std::min(left + kBlockSide, width); ++x)
                    std::copy_n(texels[(y - top) * kBlockSide + x - left].begin(), texel_bytes,
                                pixels + (y * width + x) * texel_bytes);
        }
    }
    return uint64_t{1} * width * height * texel_bytes;
}

}  // namespace k17::es2
