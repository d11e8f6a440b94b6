// How GL formats and types relate to the back end's texel codes.
#pragma once

#include "core/context.h"

namespace k17::es2 {

struct TexelCodes {
    GLenum format;
    GLenum type;
    dw_texel_format source;  // as the application lays it out
    dw_texel_format stored;
};

// Null for a pair that textures cannot have.
const TexelCodes* es2_texel_codes(GLenum format, GLenum type);
// The first pair that is stored under the code, or null.
const TexelCodes* pair_stored_as(int32_t code);

// A format of 4 x 4 texel blocks.
struct BlockFormat {
    GLenum gl;
    dw_texel_format code;
    int32_t block_bytes;

    // The bytes of an image with partial blocks completed. Even an empty image has one block.
    uint64_t image_bytes(int32_t width, int32_t height, int32_t depth) const;
};

inline constexpr int32_t kBlockSide = 4;

// In the order in which GL_COMPRESSED_TEXTURE_FORMATS lists them.
inline constexpr BlockFormat kBlockFormats[] = {
    {GL_NRX_X_TVX, DW_TEXEL_NRX_ONE_CHANNEL, 8},
    {GL_NRX_XY_TVX, DW_TEXEL_NRX_TWO_CHANNELS, 16},
    {GL_KTC_RGB_TVX, DW_TEXEL_KTC_RGB, 8},
    {GL_KTC_RGBA_EXPLICIT_ALPHA_TVX, DW_TEXEL_KTC_EXPLICIT_ALPHA, 16},
    {GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX, DW_TEXEL_KTC_INTERPOLATED_ALPHA, 16},
    {GL_ETC1_RGB8_OES, DW_TEXEL_ETC1, 8},
};

inline constexpr GLenum kFirstPalettedFormat = GL_PALETTE4_RGB8_OES;
inline constexpr GLenum kLastPalettedFormat = GL_PALETTE8_RGB5_A1_OES;

// The bytes from one row to the next.
inline int64_t row_pitch(int32_t code, int32_t width, int32_t alignment_log2) {
    return align_up(int64_t{dw_texture_gettexelstride(code)} * width, int64_t{1} << alignment_log2);
}

}  // namespace k17::es2
