// YUV texels are BT.601 with video range. Chroma is repeated, not interpolated, over its texels.
#include "pixels/yuv.h"

#include <algorithm>

namespace k17::gpu {
namespace {

// Video range: black is luma 16 and white 16 + 219; chroma is 128 plus or minus 112.
constexpr int kBlack = 16;
constexpr float kLumaRange = 219;
constexpr int kChromaZero = 128;
constexpr float kChromaRange = 224;
constexpr std::byte kNoChroma{kChromaZero};

Color to_rgb(std::byte luma, std::byte blue_difference, std::byte red_difference) {
    const float y = static_cast<float>(std::to_integer<int>(luma) - kBlack) / kLumaRange;
    const float u =
        static_cast<float>(std::to_integer<int>(blue_difference) - kChromaZero) / kChromaRange;
    const float v =
        static_cast<float>(std::to_integer<int>(red_difference) - kChromaZero) / kChromaRange;
    const auto limit = [](float value) { return std::clamp(value, 0.0f, 1.0f); };
    return {limit(y + 1.402f * v), limit(y - 0.344136f * u - 0.714136f * v), limit(y + 1.772f * u),
            1};
}

// Halving an odd size rounds down, so the last luma row or column borrows its neighbour's chroma.
std::byte chroma_byte(const Image& plane, const ChromaLayout& layout, int x, int y, int byte) {
    if (plane.empty()) return kNoChroma;
    const int column = std::min(x / layout.horizontal_divisor, plane.width - 1);
    const int row = std::min(y / layout.vertical_divisor, plane.height - 1);
    return plane.row(row)[column * layout.bytes + byte];
}

}  // namespace

// Two pixels share four bytes: Y U Y V in Yuyv, U Y V Y in Uyvy.
Color read_packed_yuv(const Image& image, int x, int y) {
    constexpr int kPixelBytes = 2;
    constexpr int kPairBytes = 2 * kPixelBytes;
    const int luma_byte = image.format == Format::Yuyv ? 0 : 1;
    const int blue_byte = 1 - luma_byte;  // and red comes a pixel later
    const std::byte* row = image.row(y);
    const std::byte luma = row[kPixelBytes * x + luma_byte];
    if (image.width < 2) return to_rgb(luma, kNoChroma, kNoChroma);
    const std::byte* pair = row + kPairBytes * std::min(x / 2, image.width / 2 - 1);
    return to_rgb(luma, pair[blue_byte], pair[blue_byte + kPixelBytes]);
}

Color read_planar_yuv(const Image& luma, const std::array<Image, 2>& chroma, int x, int y) {
    const ChromaLayout& layout = format_info(luma.format).chroma;
    const std::byte first = chroma_byte(chroma[0], layout, x, y, 0);
    const std::byte second = layout.planes == 2 ? chroma_byte(chroma[1], layout, x, y, 0)
                                                : chroma_byte(chroma[0], layout, x, y, 1);
    const bool blue_first = luma.format == Format::Nv16;
    return to_rgb(luma.row(y)[x], blue_first ? first : second, blue_first ? second : first);
}

}  // namespace k17::gpu
