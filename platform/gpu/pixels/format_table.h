// The rows of the format table, known at compile time, so that code specialised for a format can
// take its layout from here.
#pragma once

#include "gpu/format.h"

namespace k17::gpu {
namespace format_table {

using Channels = std::array<Channel, 4>;

constexpr Channels luminance(Channel value, Channel alpha = {}) {
    return {value, value, value, alpha};
}
constexpr Channels alpha_only(std::uint8_t bits) { return luminance({}, {0, bits}); }

constexpr Channels in_order(int count, std::uint8_t bits) {
    Channels channels{};
    for (int i = 0; i < count; ++i) channels[i] = {static_cast<std::uint8_t>(i * bits), bits};
    return channels;
}

using enum Encoding;

inline constexpr FormatInfo kFormats[] = {
    {Format::L8, Packed, 1, luminance({0, 8})},
    {Format::A8, Packed, 1, alpha_only(8)},
    {Format::La8, Packed, 2, luminance({0, 8}, {8, 8})},
    {Format::Rgb565, Packed, 2, {{{11, 5}, {5, 6}, {0, 5}, {}}}},
    {Format::Rgba4444, Packed, 2, {{{12, 4}, {8, 4}, {4, 4}, {0, 4}}}},
    {Format::Argb4444, Packed, 2, {{{8, 4}, {4, 4}, {0, 4}, {12, 4}}}},
    {Format::Rgba5551, Packed, 2, {{{11, 5}, {6, 5}, {1, 5}, {0, 1}}}},
    {Format::Argb1555, Packed, 2, {{{10, 5}, {5, 5}, {0, 5}, {15, 1}}}},
    {Format::Rgb888, Packed, 3, in_order(3, 8)},
    {Format::Bgr888, Packed, 3, {{{16, 8}, {8, 8}, {0, 8}, {}}}},
    {Format::Rgbx8888, Packed, 4, in_order(3, 8)},
    {Format::Rgba8888, Packed, 4, in_order(4, 8)},
    {Format::Bgra8888, Packed, 4, {{{16, 8}, {8, 8}, {0, 8}, {24, 8}}}},
    {Format::Abgr8888, Packed, 4, {{{24, 8}, {16, 8}, {8, 8}, {0, 8}}}},
    {Format::Rgb10A2, Packed, 4, {{{0, 10}, {10, 10}, {20, 10}, {30, 2}}}},
    {Format::Rgb10X2, Packed, 4, in_order(3, 10)},
    {Format::L16F, Half, 2, luminance({0, 16})},
    {Format::A16F, Half, 2, alpha_only(16)},
    {Format::La16F, Half, 4, luminance({0, 16}, {16, 16})},
    {Format::Rgb16F, Half, 6, in_order(3, 16)},
    {Format::Rgbx16F, Half, 8, in_order(3, 16)},
    {Format::Rgba16F, Half, 8, in_order(4, 16)},
    {Format::L32F, Float, 4, luminance({0, 32})},
    {Format::A32F, Float, 4, alpha_only(32)},
    {Format::La32F, Float, 8, luminance({0, 32}, {32, 32})},
    {Format::Rgb32F, Float, 12, in_order(3, 32)},
    {Format::Rgbx32F, Float, 16, in_order(3, 32)},
    {Format::Rgba32F, Float, 16, in_order(4, 32)},
    {Format::Depth16, Packed, 2, luminance({0, 16})},
    {Format::Depth24, Packed, 4, luminance({8, 24})},
    {Format::Depth24Stencil8, Packed, 4, luminance({8, 24})},
    {Format::KtcRgb, Block, 8},
    {Format::KtcExplicitAlpha, Block, 16},
    {Format::KtcInterpolatedAlpha, Block, 16},
    {Format::NrxOneChannel, Block, 8},
    {Format::NrxTwoChannels, Block, 16},
    {Format::Etc1, Block, 8},
    {Format::Yuyv, PackedYuv, 2},
    {Format::Uyvy, PackedYuv, 2},
    {Format::Yv12, PlanarYuv, 1, {}, {2, 1, 2, 2}},
    {Format::Nv21, PlanarYuv, 1, {}, {1, 2, 2, 2}},
    {Format::Nv16, PlanarYuv, 1, {}, {1, 2, 2, 1}},
};

constexpr bool table_is_in_order() {
    int index = 0;
    for (const FormatInfo& row : kFormats) {
        if (static_cast<int>(row.format) != index++) return false;
    }
    return index == static_cast<int>(Format::Count);
}
static_assert(table_is_in_order());

}  // namespace format_table

constexpr const FormatInfo& format_row(Format format) {
    return format_table::kFormats[static_cast<int>(format)];
}

}  // namespace k17::gpu
