// Compares a bitmap's pixel format with a configuration's.
#include "native_pixmap.h"

#include <bit>

namespace k17::egl {
namespace {

// What a bitmap without masks of its own implies, at 16 and at 32 bits.
constexpr std::array<uint32_t, 3> kRgb555Masks = {0x7C00, 0x03E0, 0x001F};
constexpr std::array<uint32_t, 3> kRgb888Masks = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr DWORD kGreyLevels = 256;

}  // namespace

std::optional<NativePixmap> NativePixmap::find(HBITMAP handle) {
    NativePixmap pixmap;
    if (!GetObjectW(handle, sizeof pixmap.section_, &pixmap.section_)) return std::nullopt;
    return pixmap;
}

uint8_t* NativePixmap::row(int32_t y) const {
    const int32_t stored = section_.dsBmih.biHeight < 0 ? y : height() - 1 - y;
    return static_cast<uint8_t*>(section_.dsBm.bmBits) + ptrdiff_t{stored} * pitch();
}

std::array<uint32_t, 3> NativePixmap::masks() const {
    const DWORD compression = section_.dsBmih.biCompression;
    const int bits = section_.dsBm.bmBitsPixel;
    if (compression == BI_BITFIELDS) return std::to_array(section_.dsBitfields);
    if (compression == BI_RGB && bits == 16) return kRgb555Masks;
    if (compression == BI_RGB && bits == 32) return kRgb888Masks;
    return {};
}

bool NativePixmap::matches(const egl_config& config) const {
    const int bits = section_.dsBm.bmBitsPixel;
    if (section_.dsBmih.biCompression == BI_RGB && bits == 8)
        return section_.dsBmih.biClrImportant == kGreyLevels && config.luminance_size == 8;
    const auto [red, green, blue] = masks();
    return red && green && blue && bits == config.buffer_size &&
           std::popcount(red) == config.red_size && std::popcount(green) == config.green_size &&
           std::popcount(blue) == config.blue_size;
}

ChannelPositions NativePixmap::positions(const egl_config& config) const {
    const auto [red, green, blue] = masks();
    if (!red) return {};
    const int bits = section_.dsBm.bmBitsPixel;
    const int first_free = std::countr_one(red | green | blue);
    return {std::countr_zero(red), std::countr_zero(green), std::countr_zero(blue),
            first_free < bits ? first_free : bits - config.alpha_size};
}

}  // namespace k17::egl
