// Uploads of uncompressed images. Client bytes go to the back end in place unless their code
// differs from the stored one.
#include "texture/image_upload.h"

#include "program/upload.h"
#include "texture/texel_convert.h"
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

// Client pixels in the stored code.
class StagedPixels {
public:
    // Records its own errors.
    bool stage(const ClientPixels& pixels, int32_t source_code, int32_t stored_code, Extent size) {
        if (source_code == stored_code) {
            data_ = pixels.data;
            pitch_ = row_pitch(source_code, size.width, pixels.alignment_log2);
            return true;
        }
        if (!is_convertible(source_code) || !is_convertible(stored_code))
            return fail(GL_INVALID_OPERATION);
        pitch_ = row_pitch(stored_code, size.width, 0);
        const int32_t rows = size.height * size.depth;
        if (!pixels.data || pitch_ * rows == 0) return true;
        if (!converted_.resize(pitch_ * rows)) return fail(GL_OUT_OF_MEMORY);
        data_ = converted_.data();
        const TexelRows source = {static_cast<const uint8_t*>(pixels.data), source_code, size.width,
                                  pixels.alignment_log2};
        return es2_copy_texel_rect(source, 0, 0, size.width, rows, stored_code, converted_.data());
    }

    const void* data() const { return data_; }
    int32_t pitch() const { return static_cast<int32_t>(pitch_); }

private:
    const void* data_ = nullptr;
    int64_t pitch_ = 0;
    OsVector<uint8_t> converted_;
};

// The internal format differs from the pixels' own only in copies from the framebuffer.
std::optional<int32_t> stored_code(const TexelCodes& codes, GLenum internal_format) {
    if (internal_format == codes.format) return codes.stored;
    switch (internal_format) {
    case GL_ALPHA:
        return DW_TEXEL_A8;
    case GL_RGB:
        return DW_TEXEL_RGB565;
    case GL_RGBA:
        return codes.source == DW_TEXEL_RGBA5551 ? DW_TEXEL_RGBA5551 : DW_TEXEL_RGBA8888;
    case GL_LUMINANCE:
        return DW_TEXEL_L8;
    case GL_LUMINANCE_ALPHA:
        return DW_TEXEL_LA8;
    case GL_BGR_EXT:
        return codes.stored;
    case GL_BGRA_EXT:
        return codes.source == DW_TEXEL_ARGB1555 ? DW_TEXEL_ARGB1555 : DW_TEXEL_BGRA8888;
    default:
        return std::nullopt;
    }
}

void tex_image(GLenum target, ImageTargets accepted, GLint level, GLenum internal_format,
               Extent size, GLint border, GLenum format, GLenum type, const void* data) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const std::optional<ImageTarget> image = find_image(*ctx, target, accepted);
    if (!image || !image->check_size(size, border) || !image->check_level(level)) return;
    if (internal_format != format) return es2_set_error(GL_INVALID_OPERATION);

    const ClientPixels pixels = {format, type, data, ctx->unpack_alignment_log2};
    if (es2_upload_image(*ctx, *image, level, internal_format, size, pixels) &&
        accepted != ImageTargets::Volume)
        image->record_level(level, {size.width, size.height, format, type, internal_format});
}

void tex_sub_image(GLenum target, ImageTargets accepted, GLint level, const Box& box, GLenum format,
                   GLenum type, const void* data) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const std::optional<ImageTarget> image = find_image(*ctx, target, accepted);
    if (!image || !image->check_region(level, box) || !image->check_defined(level)) return;
    es2_upload_subimage(*ctx, *image, level, box, {format, type, data, ctx->unpack_alignment_log2});
}

}  // namespace

bool es2_upload_image(es2_context& ctx, const ImageTarget& target, GLint level,
                      GLenum internal_format, Extent size, const ClientPixels& pixels) {
    const TexelCodes* codes = es2_texel_codes(pixels.format, pixels.type);
    const std::optional<int32_t> code = codes ? stored_code(*codes, internal_format) : std::nullopt;
    if (!code) return fail(GL_INVALID_VALUE);
    StagedPixels staged;
    if (!staged.stage(pixels, codes->source, *code, size)) return false;

    es2_texture& texture = *target.texture;
    es2_unbind_egl_image(ctx, texture);
    const bool loaded =
        staged.pitch() == 0 ||
        dw_texture_loadimage(ctx.backend, texture.backend, target.image, level, *code, size.width,
                             size.height, size.depth, staged.pitch(), staged.data()) == DW_OK;
    if (!loaded) es2_set_error(GL_OUT_OF_MEMORY);
    image_replaced(ctx, texture, target.sampler_type);
    return loaded;
}

void es2_upload_subimage(es2_context& ctx, const ImageTarget& target, GLint level, const Box& box,
                         const ClientPixels& pixels) {
    const TexelCodes* codes = es2_texel_codes(pixels.format, pixels.type);
    if (!codes) return es2_set_error(GL_INVALID_VALUE);
    const Extent& size = box.size;
    if (size.width == 0 || size.height == 0 || size.depth == 0 || !pixels.data) return;
    StagedPixels staged;
    if (!staged.stage(pixels, codes->source, target.image->format, size)) return;

    if (dw_texture_loadsubimage(ctx.backend, target.texture->backend, target.image, target.face,
                                level, box.x, box.y, box.z, size.width, size.height, size.depth,
                                staged.pitch(), staged.data()) != DW_OK)
        es2_set_error(GL_OUT_OF_MEMORY);
    es2_texture_changed(ctx, target.sampler_type, ctx.active_unit);
}

K17_API void ygl2DrvAPI_glTexImage2D(GLenum target, GLint level, GLint internalformat,
                                     GLsizei width, GLsizei height, GLint border, GLenum format,
                                     GLenum type, const void* pixels) {
    tex_image(target, ImageTargets::FlatOrYuv, level, internalformat, {width, height}, border,
              format, type, pixels);
}

K17_API void ygl2DrvAPI_glTexImage3DOES(GLenum target, GLint level, GLenum internalformat,
                                        GLsizei width, GLsizei height, GLsizei depth, GLint border,
                                        GLenum format, GLenum type, const void* pixels) {
    tex_image(target, ImageTargets::Volume, level, internalformat, {width, height, depth}, border,
              format, type, pixels);
}

K17_API void ygl2DrvAPI_glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                        GLsizei width, GLsizei height, GLenum format, GLenum type,
                                        const void* pixels) {
    tex_sub_image(target, ImageTargets::FlatOrYuv, level, {xoffset, yoffset, 0, {width, height}},
                  format, type, pixels);
}

K17_API void ygl2DrvAPI_glTexSubImage3DOES(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                           GLint zoffset, GLsizei width, GLsizei height,
                                           GLsizei depth, GLenum format, GLenum type,
                                           const void* pixels) {
    tex_sub_image(target, ImageTargets::Volume, level,
                  {xoffset, yoffset, zoffset, {width, height, depth}}, format, type, pixels);
}

K17_API void ygl2DrvAPI_glPixelStorei(GLenum pname, GLint param) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (pname != GL_PACK_ALIGNMENT && pname != GL_UNPACK_ALIGNMENT)
        return es2_set_error(GL_INVALID_ENUM);
    if (param != 1 && param != 2 && param != 4 && param != 8)
        return es2_set_error(GL_INVALID_VALUE);
    (pname == GL_PACK_ALIGNMENT ? ctx->pack_alignment_log2 : ctx->unpack_alignment_log2) =
        dw_mathfn_log2(param);
}

}  // namespace k17::es2
