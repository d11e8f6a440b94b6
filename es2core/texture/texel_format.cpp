// The table of formats and types that textures accept.
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

constexpr TexelCodes as_given(GLenum format, GLenum type, dw_texel_format code) {
    return {format, type, code, code};
}

constexpr TexelCodes kTexelCodes[] = {
    as_given(GL_RGBA, GL_UNSIGNED_BYTE, DW_TEXEL_RGBA8888),
    as_given(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, DW_TEXEL_RGBA4444),
    as_given(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, DW_TEXEL_RGBA5551),
    as_given(GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV_EXT, DW_TEXEL_RGB10_A2),
    as_given(GL_RGBA, GL_HALF_FLOAT_OES, DW_TEXEL_RGBA16F),
    as_given(GL_RGBA, GL_FLOAT, DW_TEXEL_RGBA32F),

    // The GPU has no texels of three components; these gain a fourth.
    {GL_RGB, GL_UNSIGNED_BYTE, DW_TEXEL_RGB888, DW_TEXEL_RGBX8888},
    {GL_RGB, GL_HALF_FLOAT_OES, DW_TEXEL_RGB16F, DW_TEXEL_RGBX16F},
    {GL_RGB, GL_FLOAT, DW_TEXEL_RGB32F, DW_TEXEL_RGBX32F},
    as_given(GL_RGB, GL_UNSIGNED_SHORT_5_6_5, DW_TEXEL_RGB565),
    as_given(GL_RGB, GL_UNSIGNED_INT_2_10_10_10_REV_EXT, DW_TEXEL_RGB10_X2),

    // Only bytes have a swapped order; the other types are taken as RGBA.
    as_given(GL_BGRA_EXT, GL_UNSIGNED_BYTE, DW_TEXEL_BGRA8888),
    as_given(GL_BGRA_EXT, GL_UNSIGNED_SHORT_4_4_4_4, DW_TEXEL_RGBA4444),
    as_given(GL_BGRA_EXT, GL_UNSIGNED_SHORT_5_5_5_1, DW_TEXEL_RGBA5551),
    as_given(GL_BGRA_EXT, GL_UNSIGNED_INT_2_10_10_10_REV_EXT, DW_TEXEL_RGB10_A2),
    as_given(GL_BGRA_EXT, GL_HALF_FLOAT_OES, DW_TEXEL_RGBA16F),
    as_given(GL_BGRA_EXT, GL_FLOAT, DW_TEXEL_RGBA32F),

    as_given(GL_LUMINANCE, GL_UNSIGNED_BYTE, DW_TEXEL_L8),
    as_given(GL_LUMINANCE, GL_HALF_FLOAT_OES, DW_TEXEL_L16F),
    as_given(GL_LUMINANCE, GL_FLOAT, DW_TEXEL_L32F),
    as_given(GL_ALPHA, GL_UNSIGNED_BYTE, DW_TEXEL_A8),
    as_given(GL_ALPHA, GL_HALF_FLOAT_OES, DW_TEXEL_A16F),
    as_given(GL_ALPHA, GL_FLOAT, DW_TEXEL_A32F),
    as_given(GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, DW_TEXEL_LA8),
    as_given(GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_OES, DW_TEXEL_LA16F),
    as_given(GL_LUMINANCE_ALPHA, GL_FLOAT, DW_TEXEL_LA32F),

    as_given(GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, DW_TEXEL_DEPTH16),
    as_given(GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, DW_TEXEL_DEPTH32),
    as_given(GL_DEPTH_STENCIL_OES, GL_UNSIGNED_INT_24_8_OES, DW_TEXEL_DEPTH24_STENCIL8),

    as_given(GL_YUV_TVX, GL_YUYV_TVX, DW_TEXEL_YUYV),
    as_given(GL_YUV_TVX, GL_UYVY_TVX, DW_TEXEL_UYVY),
    as_given(GL_YUV_TVX, GL_YUV_420_3PLANE_TVX, DW_TEXEL_YV12),
    as_given(GL_YUV_TVX, GL_YUV_420_2PLANE_TVX, DW_TEXEL_NV21),
    as_given(GL_YUV_TVX, GL_YUV_422_2PLANE_TVX, DW_TEXEL_YUV422),
};

}  // namespace

const TexelCodes* es2_texel_codes(GLenum format, GLenum type) {
    for (const TexelCodes& row : kTexelCodes)
        if (row.format == format && row.type == type) return &row;
    return nullptr;
}

const TexelCodes* pair_stored_as(int32_t code) {
    return find_row(kTexelCodes, &TexelCodes::stored, code);
}

uint64_t BlockFormat::image_bytes(int32_t width, int32_t height, int32_t depth) const {
    const auto blocks = [](int32_t size) -> uint64_t {
        return std::max(1, (size + kBlockSide - 1) / kBlockSide);
    };
    return blocks(width) * blocks(height) * std::max(1, depth) * block_bytes;
}

}  // namespace k17::es2
