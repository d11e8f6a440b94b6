// The format table.
#include "formats.h"

#include <iterator>

namespace k17::d3dm {
namespace {

constexpr uint32_t kColor = kClassColor | kClassColorSurface;
constexpr uint32_t kDepth = kClassColor | kClassDepth;
constexpr uint32_t kDepthStencil = kDepth | kClassStencil;
constexpr d3dm_format_info kOther16{16, kColor | kClassOther16};

// By format number.
constexpr d3dm_format_info kFormats[] = {
    {},
    {24, kColor, 0, {0xFF0000, 0xFF00, 0xFF}},
    {32, kColor, 0xFF000000, {0xFF0000, 0xFF00, 0xFF}},
    {32, kColor, 0, {0xFF0000, 0xFF00, 0xFF}},
    {16, kColor, 0, {0xF800, 0x7E0, 0x1F}},
    {16, kColor, 0, {0x7C00, 0x3E0, 0x1F}},
    {16, kColor, 0x8000, {0x7C00, 0x3E0, 0x1F}},
    {16, kColor, 0xF000, {0xF00, 0xF0, 0xF}},
    {8, kColor, 0, {0xE0, 0x1C, 0x3}},
    {16, kColor, 0xFF00, {0xE0, 0x1C, 0x3}},
    {16, kColor, 0, {0xF00, 0xF0, 0xF}},
    {16, kColor, 0xFF00, {0xFF}},
    {8, kColor, 0, {0xFF}},
    {8, kColor, 0xFF00},
    kOther16,
    kOther16,
    kOther16,
    kOther16,
    kOther16,
    kOther16,
    kOther16,
    {32, kDepth, 0, {0xFFFFFFFF}},
    {16, kDepthStencil, 0, {0xFFFE, 0x1}},
    {32, kDepthStencil, 0, {0xFFFFFF00, 0xFF}},
    {16, kDepth, 0, {0xFFFF}},
    {32, kDepth, 0, {0xFFFFFF00}},
    {32, kDepthStencil, 0, {0xFFFFFF00, 0xF}},
    {16, kClassIndex},
    {32, kClassIndex},
    {0, kClassVertexData},
    {32, kClassValue},
    {32, kClassValue},
};
static_assert(std::size(kFormats) == static_cast<size_t>(Format::Fixed) + 1);

uint32_t pack_channel(uint8_t value, uint32_t mask) {
    return mask ? value >> (8 - std::popcount(mask)) << std::countr_zero(mask) : 0;
}

}  // namespace

const d3dm_format_info& format_info(Format format) {
    const auto number = static_cast<uint32_t>(format);
    return kFormats[number < std::size(kFormats) ? number : 0];
}

uint16_t pack_format_value(uint32_t argb, Format format) {
    if (format != Format::R5G6B5 && format != Format::A1R5G5B5 && format != Format::A4R4G4B4) {
        return 0;
    }
    const d3dm_format_info& info = format_info(format);
    const auto [red, green, blue, alpha] = color_bytes(argb);
    return static_cast<uint16_t>(
        pack_channel(red, info.masks[0]) | pack_channel(green, info.masks[1]) |
        pack_channel(blue, info.masks[2]) | pack_channel(alpha, info.alpha_mask));
}

}  // namespace k17::d3dm
