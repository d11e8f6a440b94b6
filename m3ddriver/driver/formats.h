// What the driver knows about each format number, and the packing of colours.
#pragma once

#include <bit>

#include "d3dm_commands.h"

namespace k17::d3dm {

enum FormatClass : uint32_t {
    kClassColor = 0x1,
    kClassColorSurface = 0x2,
    kClassDepth = 0x4,
    kClassVertexData = 0x8,
    kClassIndex = 0x10,
    kClassValue = 0x20,
    kClassOther16 = 0x40,
    kClassStencil = 0x80,
};

struct d3dm_format_info {
    uint32_t bits;
    uint32_t classes;
    uint32_t alpha_mask;
    std::array<uint32_t, 3> masks;  // red, green and blue; or depth and stencil
};

// All zero for a number without an entry.
const d3dm_format_info& format_info(Format format);

inline uint32_t bytes_per_pixel(Format format) { return format_info(format).bits / 8; }
inline bool has_alpha(Format format) { return format_info(format).alpha_mask != 0; }
inline bool is_index_format(Format format) { return format_info(format).classes & kClassIndex; }
inline bool is_value_format(Format format) { return format_info(format).classes & kClassValue; }

// Red, green, blue and alpha.
using ColorBytes = std::array<uint8_t, 4>;

constexpr ColorBytes color_bytes(uint32_t argb) {
    return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
            static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
}

inline constexpr float kByteScale = std::bit_cast<float>(0x3B808081);  // closest to 1 / 255

constexpr Vector color_to_float4(ColorBytes bytes) {
    return {bytes[0] * kByteScale, bytes[1] * kByteScale, bytes[2] * kByteScale,
            bytes[3] * kByteScale};
}
constexpr Vector color_to_float4(uint32_t argb) { return color_to_float4(color_bytes(argb)); }

// Truncates each channel. 0 for any but the three 16-bit formats that surfaces can have.
uint16_t pack_format_value(uint32_t argb, Format format);

}  // namespace k17::d3dm
