// Uploads of uncompressed images. Client bytes go to the back end in place unless their code
// differs from the stored one; then each row is converted once, straight into a level that the
// image defines anew, or into a small strip that the back end copies into the level.
#include "texture/image_upload.h"

#include "program/upload.h"
#include "texture/texel_convert.h"
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

// Converted rows travel through a buffer this small, which stays in the private heap and in the
// cache, unless one row is longer.
constexpr int64_t kStripBytes = 8 << 10;
// The most texels that one call converts: enough that the calls cost nothing beside their texels.
constexpr int64_t kLongestRun = int64_t{1} << 16;

// How converted rows reach the level: written straight into the texels of a level that the image
// defines, or a strip at a time into a level that is defined already.
enum class Delivery : uint8_t { IntoTheLevel, ByStrips };

// Converts client rows into the stored code. Whatever it needs is taken before anything is
// loaded, so that running out of memory changes nothing. Both record their own errors.
class RowConversion {
public:
    RowConversion(const es2_context& ctx, const ClientPixels& pixels, Extent size,
                  int32_t source_code, int32_t stored_code)
        : pixels_(pixels),
          size_(size),
          source_code_(source_code),
          stored_code_(stored_code),
          general_(ctx.bypass.row_conversion),
          row_runs_(!ctx.bypass.row_runs),
          convert_(
              row_converter(source_code, stored_code,
                            ctx.bypass.host_vectors ? RowLoops::Portable : RowLoops::HostVectors)),
          pitch_(row_pitch(stored_code, size.width, 0)),
          source_pitch_(row_pitch(source_code, size.width, pixels.alignment_log2)) {}

    bool prepare(Delivery delivery) {
        if (!convert_) return fail(GL_INVALID_OPERATION);
        if (!has_rows() || delivery == Delivery::IntoTheLevel) return true;
        rows_ = static_cast<int32_t>(std::clamp<int64_t>(kStripBytes / pitch_, 1, size_.height));
        return strip_.resize(pitch_ * rows_) || fail(GL_OUT_OF_MEMORY);
    }

    // Every row of every slice, into texels laid out as dw_texture_defineimage gives them. There
    // the rows follow each other directly, so client rows that do the same are converted in runs
    // of whole rows, as though the image were one long row.
    void write(uint8_t* texels) const {
        const auto* in = static_cast<const uint8_t*>(pixels_.data);
        const int64_t rows = int64_t{size_.height} * size_.depth;
        const bool unpadded = source_pitch_ == row_pitch(source_code_, size_.width, 0);
        const int64_t rows_a_run =
            row_runs_ && unpadded ? std::max<int64_t>(1, kLongestRun / size_.width) : 1;
        for (int64_t row = 0; row < rows; row += rows_a_run) {
            const int64_t run = std::min(rows_a_run, rows - row);
            convert_texels(in, texels, static_cast<int32_t>(size_.width * run));
            in += source_pitch_ * run;
            texels += pitch_ * run;
        }
    }

    bool load(es2_context& ctx, const ImageTarget& target, GLint level, const Box& box) {
        if (!has_rows()) return true;
        const auto* in = static_cast<const uint8_t*>(pixels_.data);
        for (int32_t z = 0; z < size_.depth; ++z) {
            for (int32_t y = 0; y < size_.height; y += rows_) {
                const int32_t rows = std::min(rows_, size_.height - y);
                for (int32_t row = 0; row < rows; ++row, in += source_pitch_)
                    convert_texels(in, strip_.data() + row * pitch_, size_.width);
                if (dw_texture_loadsubimage(ctx.backend, target.texture->backend, target.image,
                                            target.face, level, box.x, box.y + y, box.z + z,
                                            size_.width, rows, 1, static_cast<int32_t>(pitch_),
                                            strip_.data()) != DW_OK)
                    return fail(GL_OUT_OF_MEMORY);
            }
        }
        return true;
    }

    int64_t pitch() const { return pitch_; }

    // Whether there are client rows that cover the image.
    bool has_rows() const {
        return pixels_.data && pitch_ != 0 && size_.height != 0 && size_.depth != 0;
    }

private:
    // The pair's own loop, or the general conversion that it stands for; both convert any pair
    // that row_converter has a loop for.
    void convert_texels(const uint8_t* in, uint8_t* out, int32_t count) const {
        if (general_)
            es2_convert_texels(in, out, count, source_code_, stored_code_);
        else
            convert_(in, out, count);
    }

    const ClientPixels& pixels_;
    Extent size_;
    int32_t source_code_;
    int32_t stored_code_;
    bool general_;
    bool row_runs_;
    RowConverter convert_;
    int64_t pitch_;
    int64_t source_pitch_;
    int32_t rows_ = 0;
    OsVector<uint8_t> strip_;
};

// Records an error for codes that cannot be converted.
bool converts(int32_t source_code, int32_t stored_code) {
    if (source_code == stored_code) return false;
    if (!is_convertible(source_code) || !is_convertible(stored_code))
        return fail(GL_INVALID_OPERATION);
    return true;
}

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
    const SharedObjectsLock shared(*ctx->shared);
    const std::optional<ImageTarget> image = find_image(*ctx, target, accepted);
    if (!image || !image->check_size(size, border) || !image->check_level(level)) return;
    if (internal_format != format) return es2_set_error(GL_INVALID_OPERATION);

    const ClientPixels pixels = {format, type, data, ctx->unpack_alignment_log2};
    // A volume's records are never queried, but tell glGenerateMipmap what level 0 was given as.
    if (es2_upload_image(*ctx, *image, level, internal_format, size, pixels))
        image->record_level(level, {size.width, size.height, format, type, internal_format});
}

void tex_sub_image(GLenum target, ImageTargets accepted, GLint level, const Box& box, GLenum format,
                   GLenum type, const void* data) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const std::optional<ImageTarget> image = find_image(*ctx, target, accepted);
    if (!image || !image->check_region(level, box)) return;
    es2_upload_subimage(*ctx, *image, level, box, {format, type, data, ctx->unpack_alignment_log2});
}

}  // namespace

bool es2_upload_image(es2_context& ctx, const ImageTarget& target, GLint level,
                      GLenum internal_format, Extent size, const ClientPixels& pixels) {
    const TexelCodes* codes = es2_texel_codes(pixels.format, pixels.type);
    const std::optional<int32_t> code = codes ? stored_code(*codes, internal_format) : std::nullopt;
    if (!code) return fail(GL_INVALID_VALUE);
    const bool converting = converts(codes->source, *code);
    if (!converting && codes->source != *code) return false;

    RowConversion conversion(ctx, pixels, size, codes->source, *code);
    // Client rows that cover the image are converted straight into the level that it defines,
    // which then need not be zeroed first; without them the level is defined empty.
    const bool into_the_level =
        converting && conversion.has_rows() && !ctx.bypass.direct_conversion;
    if (converting &&
        !conversion.prepare(into_the_level ? Delivery::IntoTheLevel : Delivery::ByStrips))
        return false;

    es2_texture& texture = *target.texture;
    es2_unbind_egl_image(ctx, texture);
    const int64_t pitch =
        converting ? conversion.pitch() : row_pitch(*code, size.width, pixels.alignment_log2);
    bool loaded = true;
    if (into_the_level) {
        auto* texels = static_cast<uint8_t*>(
            dw_texture_defineimage(ctx.backend, texture.backend, target.image, level, *code,
                                   size.width, size.height, size.depth));
        if (texels) conversion.write(texels);
        loaded = texels != nullptr;
    } else if (pitch != 0) {
        loaded =
            dw_texture_loadimage(ctx.backend, texture.backend, target.image, level, *code,
                                 size.width, size.height, size.depth, static_cast<int32_t>(pitch),
                                 converting ? nullptr : pixels.data) == DW_OK;
    }
    if (!loaded) {
        es2_set_error(GL_OUT_OF_MEMORY);
    } else if (converting && !into_the_level && pitch != 0) {
        loaded = conversion.load(ctx, target, level, {0, 0, 0, size});
    }
    image_replaced(ctx, texture, target.sampler_type);
    return loaded;
}

void es2_upload_subimage(es2_context& ctx, const ImageTarget& target, GLint level, const Box& box,
                         const ClientPixels& pixels) {
    const TexelCodes* codes = es2_texel_codes(pixels.format, pixels.type);
    if (!codes) return es2_set_error(GL_INVALID_VALUE);
    const Extent& size = box.size;
    if (size.width == 0 || size.height == 0 || size.depth == 0 || !pixels.data) return;
    if (!target.check_defined(level)) return;
    const int32_t stored = target.image->format;
    const bool converting = converts(codes->source, stored);
    if (!converting && codes->source != stored) return;

    if (converting) {
        RowConversion conversion(ctx, pixels, size, codes->source, stored);
        if (!conversion.prepare(Delivery::ByStrips) || !conversion.load(ctx, target, level, box))
            return;
    } else if (dw_texture_loadsubimage(
                   ctx.backend, target.texture->backend, target.image, target.face, level, box.x,
                   box.y, box.z, size.width, size.height, size.depth,
                   static_cast<int32_t>(row_pitch(stored, size.width, pixels.alignment_log2)),
                   pixels.data) != DW_OK) {
        es2_set_error(GL_OUT_OF_MEMORY);
    }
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
