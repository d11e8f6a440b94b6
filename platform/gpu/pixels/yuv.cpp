// YUV texels are BT.601 with video range. Chroma is repeated, not interpolated, over its texels.
#include "pixels/yuv.h"

#include <algorithm>

namespace k17::gpu {
namespace {

constexpr std::byte kNoChroma{128};

Color to_rgb(std::byte luma, std::byte blue_difference, std::byte red_difference) {
    const float y = (std::to_integer<int>(luma) - 16) / 219.0f;
    const float u = (std::to_integer<int>(blue_difference) - 128) / 224.0f;
    const float v = (std::to_integer<int>(red_difference) - 128) / 224.0f;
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

Color read_packed_yuv(const Image& image, int x, int y) {
    const int luma_byte = image.format == Format::Yuyv ? 0 : 1;
    const std::byte* row = image.row(y);
    const std::byte luma = row[2 * x + luma_byte];
    if (image.width < 2) return to_rgb(luma, kNoChroma, kNoChroma);
    const std::byte* chroma = row + 4 * std::min(x / 2, image.width / 2 - 1) + (1 - luma_byte);
    return to_rgb(luma, chroma[0], chroma[2]);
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
