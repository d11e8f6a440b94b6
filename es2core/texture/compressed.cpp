// Compressed uploads: block formats go to the back end unchanged, paletted ones are expanded here.
#include "texture/image_target.h"
#include "texture/texel_convert.h"
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

struct CompressedData {
    GLsizei size;
    const uint8_t* bytes;  // may be null
};

struct PalettedFormat {
    GLenum gl;
    int32_t index_bits;
    int32_t entry_bytes;
    dw_texel_format stored;

    int32_t palette_bytes() const { return entry_bytes << index_bits; }
    // Unlike the standard's, rows start on a byte.
    int32_t row_bytes(int32_t width) const { return (width * index_bits + 7) / 8; }
};

constexpr PalettedFormat kPalettedFormats[] = {
    {GL_PALETTE4_RGB8_OES, 4, 3, DW_TEXEL_RGB565},
    {GL_PALETTE4_RGBA8_OES, 4, 4, DW_TEXEL_RGBA4444},
    {GL_PALETTE4_R5_G6_B5_OES, 4, 2, DW_TEXEL_RGB565},
    {GL_PALETTE4_RGBA4_OES, 4, 2, DW_TEXEL_RGBA4444},
    {GL_PALETTE4_RGB5_A1_OES, 4, 2, DW_TEXEL_RGBA5551},
    {GL_PALETTE8_RGB8_OES, 8, 3, DW_TEXEL_RGB565},
    {GL_PALETTE8_RGBA8_OES, 8, 4, DW_TEXEL_RGBA4444},
    {GL_PALETTE8_R5_G6_B5_OES, 8, 2, DW_TEXEL_RGB565},
    {GL_PALETTE8_RGBA4_OES, 8, 2, DW_TEXEL_RGBA4444},
    {GL_PALETTE8_RGB5_A1_OES, 8, 2, DW_TEXEL_RGBA5551},
};

uint16_t es2_palette_texel(const uint8_t* palette, int32_t entry_bytes, int32_t index) {
    const uint8_t* entry = palette + index * entry_bytes;
    if (entry_bytes == 3) return pack_565({entry[0], entry[1], entry[2], 255});
    if (entry_bytes == 4) return pack_4444({entry[0], entry[1], entry[2], entry[3]});
    return load_word(entry);
}

void expand_indices(const PalettedFormat& format, const uint8_t* palette, const uint8_t* indices,
                    Extent size, uint16_t* texels) {
    for (int32_t y = 0; y < size.height; ++y, indices += format.row_bytes(size.width)) {
        for (int32_t x = 0; x < size.width; ++x) {
            const int32_t index =
                format.index_bits == 8 ? indices[x] : indices[x / 2] >> (x % 2 ? 0 : 4) & 0xF;
            *texels++ = es2_palette_texel(palette, format.entry_bytes, index);
        }
    }
}

// A level of -n announces a chain of n + 1 levels. Those before one that is cut short stay loaded.
void es2_upload_paletted(es2_context& ctx, const ImageTarget& target, GLint level,
                         const PalettedFormat& format, Extent size, const CompressedData& data) {
    if (level > 0 || level < -target.max_level || std::max(size.width, size.height) < 1 << -level)
        return es2_set_error(GL_INVALID_VALUE);

    OsVector<uint16_t> texels;
    int32_t offset = format.palette_bytes();
    for (GLint i = 0; i <= -level; ++i) {
        const int32_t index_bytes = format.row_bytes(size.width) * size.height;
        if (offset + index_bytes > data.size) return es2_set_error(GL_INVALID_VALUE);
        if (data.bytes) {
            if (!texels.resize(size.width * size.height)) return es2_set_error(GL_OUT_OF_MEMORY);
            expand_indices(format, data.bytes, data.bytes + offset, size, texels.data());
        }
        es2_unbind_egl_image(ctx, *target.texture);
        if (dw_texture_loadimage(ctx.backend, target.texture->backend, target.image, i,
                                 format.stored, size.width, size.height, 1, 2 * size.width,
                                 texels.data()) == DW_OK)
            target.record_level(i, {size.width, size.height, 0, 0, format.gl});
        else
            es2_set_error(GL_INVALID_VALUE);
        image_replaced(ctx, *target.texture, target.sampler_type);

        offset += index_bytes;
        size = {std::max(1, size.width / 2), std::max(1, size.height / 2)};
    }
}

bool es2_upload_compressed(es2_context& ctx, const ImageTarget& target, GLint level,
                           const BlockFormat& format, Extent size, const CompressedData& data) {
    // Applications size their images by texels rather than whole blocks, and that is accepted.
    // An empty image holds no block at all.
    const bool empty = size.width == 0 || size.height == 0 || size.depth == 0;
    const int64_t texels = empty ? 0
                                 : int64_t{std::max(kBlockSide, size.width)} *
                                       std::max(kBlockSide, size.height) * std::max(1, size.depth);
    if (!target.check_level(level)) return false;
    if (data.size < texels * format.block_bytes / (kBlockSide * kBlockSide))
        return fail(GL_INVALID_VALUE);

    // The back end takes a depth of 0 for one slice, so an empty volume goes to it without rows.
    if (size.depth == 0) size = {size.width, 0, 1};
    const uint8_t* blocks = data.bytes;
    OsVector<uint8_t> padded;
    const uint64_t whole_blocks = format.image_bytes(size.width, size.height, size.depth);
    if (blocks && !empty && static_cast<uint64_t>(data.size) < whole_blocks) {
        if (!padded.assign(whole_blocks, 0)) return fail(GL_OUT_OF_MEMORY);
        std::copy_n(blocks, data.size, padded.data());
        blocks = padded.data();
    }

    es2_unbind_egl_image(ctx, *target.texture);
    const int32_t result =
        dw_texture_loadcompressedimage(ctx.backend, target.texture->backend, target.image, level,
                                       format.code, size.width, size.height, size.depth, blocks);
    image_replaced(ctx, *target.texture, target.sampler_type);
    return result == DW_OK || fail(GL_INVALID_VALUE);
}

bool is_power_of_two_or_zero(int32_t size) { return (size & (size - 1)) == 0; }

}  // namespace

K17_API void ygl2DrvAPI_glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                               GLsizei width, GLsizei height, GLint border,
                                               GLsizei imageSize, const void* bytes) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const Extent size = {width, height};
    const std::optional<ImageTarget> image = find_image(*ctx, target, ImageTargets::Flat);
    if (!image || !image->check_size(size, border)) return;
    if (level > image->max_level) return es2_set_error(GL_INVALID_VALUE);

    const CompressedData data = {imageSize, static_cast<const uint8_t*>(bytes)};
    if (const auto* paletted = find_row(kPalettedFormats, &PalettedFormat::gl, internalformat))
        return es2_upload_paletted(*ctx, *image, level, *paletted, size, data);
    const BlockFormat* blocks = find_row(kBlockFormats, &BlockFormat::gl, internalformat);
    if (!blocks) return es2_set_error(GL_INVALID_ENUM);
    if (es2_upload_compressed(*ctx, *image, level, *blocks, size, data))
        image->record_level(level, {width, height, 0, 0, internalformat});
}

K17_API void ygl2DrvAPI_glCompressedTexImage3DOES(GLenum target, GLint level, GLenum internalformat,
                                                  GLsizei width, GLsizei height, GLsizei depth,
                                                  GLint border, GLsizei imageSize,
                                                  const void* bytes) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const Extent size = {width, height, depth};
    const std::optional<ImageTarget> image = find_image(*ctx, target, ImageTargets::Volume);
    if (!image || !image->check_size(size, border)) return;
    if (level > image->max_level ||
        !std::ranges::all_of(std::array{width, height, depth}, is_power_of_two_or_zero))
        return es2_set_error(GL_INVALID_VALUE);
    const BlockFormat* blocks = find_row(kBlockFormats, &BlockFormat::gl, internalformat);
    if (!blocks) return es2_set_error(GL_INVALID_ENUM);
    if (es2_upload_compressed(*ctx, *image, level, *blocks, size,
                              {imageSize, static_cast<const uint8_t*>(bytes)}))
        image->record_level(level, {width, height, 0, 0, internalformat});
}

// No compressed format can be updated in part.
K17_API void ygl2DrvAPI_glCompressedTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei,
                                                  GLenum, GLsizei, const void*) {
    if (entry_context()) es2_set_error(GL_INVALID_OPERATION);
}

K17_API void ygl2DrvAPI_glCompressedTexSubImage3DOES(GLenum, GLint, GLint, GLint, GLint, GLsizei,
                                                     GLsizei, GLsizei, GLenum, GLsizei,
                                                     const void*) {
    if (entry_context()) es2_set_error(GL_INVALID_OPERATION);
}

}  // namespace k17::es2
