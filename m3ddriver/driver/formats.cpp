// The format table.
#include "formats.h"

#include <iterator>

namespace k17::d3dm {
namespace {

constexpr uint32_t kColor = kClassColor | kClassColorSurface;
constexpr uint32_t kDepth = kClassColor | kClassDepth;
constexpr uint32_t kDepthStencil = kDepth | kClassStencil;
constexpr d3dm_format_info kOther16{16, kColor | kClassOther16};

// By format number; each row names its format.
constexpr d3dm_format_info kFormats[] = {
    {},                                                  // Unknown
    {24, kColor, 0, {0xFF0000, 0xFF00, 0xFF}},           // R8G8B8
    {32, kColor, 0xFF000000, {0xFF0000, 0xFF00, 0xFF}},  // A8R8G8B8
    {32, kColor, 0, {0xFF0000, 0xFF00, 0xFF}},           // X8R8G8B8
    {16, kColor, 0, {0xF800, 0x7E0, 0x1F}},              // R5G6B5
    {16, kColor, 0, {0x7C00, 0x3E0, 0x1F}},              // X1R5G5B5
    {16, kColor, 0x8000, {0x7C00, 0x3E0, 0x1F}},         // A1R5G5B5
    {16, kColor, 0xF000, {0xF00, 0xF0, 0xF}},            // A4R4G4B4
    {8, kColor, 0, {0xE0, 0x1C, 0x3}},                   // R3G3B2
    {16, kColor, 0xFF00, {0xE0, 0x1C, 0x3}},             // A8R3G3B2
    {16, kColor, 0, {0xF00, 0xF0, 0xF}},                 // X4R4G4B4
    {16, kColor, 0xFF00, {0xFF}},                        // A8P8
    {8, kColor, 0, {0xFF}},                              // P8
    {8, kColor, 0xFF00},                                 // A8
    kOther16,                                            // 14 to 20: numbers without a name here
    kOther16,
    kOther16,
    kOther16,
    kOther16,
    kOther16,
    kOther16,
    {32, kDepth, 0, {0xFFFFFFFF}},               // D32
    {16, kDepthStencil, 0, {0xFFFE, 0x1}},       // D15S1
    {32, kDepthStencil, 0, {0xFFFFFF00, 0xFF}},  // D24S8
    {16, kDepth, 0, {0xFFFF}},                   // D16
    {32, kDepth, 0, {0xFFFFFF00}},               // D24X8
    {32, kDepthStencil, 0, {0xFFFFFF00, 0xF}},   // D24X4S4
    {16, kClassIndex},                           // Index16
    {32, kClassIndex},                           // Index32
    {0, kClassVertexData},                       // VertexData
    {32, kClassValue},                           // Float
    {32, kClassValue},                           // Fixed
};
static_assert(std::size(kFormats) == static_cast<size_t>(Format::Fixed) + 1);
// The first row after the gap stands at its format's number.
static_assert(kFormats[static_cast<size_t>(Format::D32)].classes == kDepth);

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
