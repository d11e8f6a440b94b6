// glGetTexSubImageKYX: texels back into client memory, always in tight rows.
#include "texture/image_target.h"
#include "texture/ktc.h"
#include "texture/texel_convert.h"
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

struct Request {
    ImageTarget target;
    GLint level;
    Box box;
    GLenum format;
    GLenum type;
    uint8_t* pixels;

    Extent level_size() const { return target.level_extent(level); }
    bool is_whole_level() const { return box.size == level_size(); }
};

class LockedLevel {
public:
    LockedLevel(const Request& request, dw_image* image)
        : texture_(request.target.texture->backend),
          image_(image),
          level_(request.level),
          bytes_(static_cast<const uint8_t*>(dw_texture_lockmiplevel(texture_, image, level_))) {
        if (!bytes_) es2_set_error(GL_OUT_OF_MEMORY);
    }
    ~LockedLevel() {
        if (bytes_) dw_texture_unlockmiplevel(texture_, image_, level_);
    }
    LockedLevel(const LockedLevel&) = delete;
    LockedLevel& operator=(const LockedLevel&) = delete;

    const uint8_t* bytes() const { return bytes_; }

private:
    dw_texture* texture_;
    dw_image* image_;
    GLint level_;
    const uint8_t* bytes_;
};

std::optional<KtcVariant> ktc_variant(int32_t code) {
    if (code == DW_TEXEL_KTC_RGB) return KtcVariant::Rgb;
    if (code == DW_TEXEL_KTC_EXPLICIT_ALPHA) return KtcVariant::ExplicitAlpha;
    if (code == DW_TEXEL_KTC_INTERPOLATED_ALPHA) return KtcVariant::InterpolatedAlpha;
    return std::nullopt;
}

// The code to convert to. BGRA can be uploaded, but not asked for.
std::optional<int32_t> requested_code(const Request& request) {
    const TexelCodes* codes = es2_texel_codes(request.format, request.type);
    if (!codes || request.format == GL_BGRA_EXT || !is_convertible(codes->source))
        return fail<std::optional<int32_t>>(GL_INVALID_ENUM);
    return codes->source;
}

// Returns the end of what it wrote, or null.
uint8_t* copy_level(const Request& request, dw_image* image, uint64_t size, uint8_t* out) {
    const LockedLevel level(request, image);
    return level.bytes() ? std::copy_n(level.bytes(), size, out) : nullptr;
}

void read_blocks(const Request& request, const BlockFormat& format) {
    const bool type_fits = request.type == 0 || ktc_variant(format.code);
    if (request.format != format.gl || !type_fits || !request.is_whole_level())
        return es2_set_error(GL_INVALID_ENUM);
    const Extent size = request.level_size();
    copy_level(request, request.target.image, format.image_bytes(size.width, size.height, 1),
               request.pixels);
}

// For codes that cannot be converted: only the whole level, in the pair that uploads it.
void read_as_stored(const Request& request) {
    const int32_t code = request.target.image->format;
    const TexelCodes* pair = pair_stored_as(code);
    if (!pair || request.format != pair->format || request.type != pair->type ||
        !request.is_whole_level())
        return es2_set_error(GL_INVALID_ENUM);

    const Extent size = request.level_size();
    uint8_t* out = copy_level(request, request.target.image,
                              row_pitch(code, size.width, 0) * size.height, request.pixels);
    const dw_texture& texture = *request.target.texture->backend;
    const bool is_planar = texture.planes[0].image == request.target.image;
    for (int32_t i = 1; out && is_planar && i < texture.plane_count; ++i) {
        const dw_plane& plane = texture.planes[i];
        const int32_t texels =
            (size.width / plane.horizontal_divisor) * (size.height / plane.vertical_divisor);
        if (texels > 0) out = copy_level(request, plane.image, texels * plane.bytes_per_texel, out);
    }
}

void read_converted(const Request& request) {
    const std::optional<int32_t> code = requested_code(request);
    if (!code) return;
    const LockedLevel level(request, request.target.image);
    if (!level.bytes()) return;
    const Box& box = request.box;
    const TexelRows rows = {level.bytes(), request.target.image->format, request.level_size().width,
                            0};
    es2_copy_texel_rect(rows, box.x, box.y, box.size.width, box.size.height, *code, request.pixels);
}

void read_decoded(const Request& request, const BlockFormat& format, KtcVariant variant) {
    const std::optional<int32_t> code = requested_code(request);
    if (!code) return;
    const LockedLevel level(request, request.target.image);
    const uint8_t* blocks = level.bytes();
    if (!blocks) return;

    Box box = request.box;
    Extent area = request.level_size();
    // Tools pick single texels under the cursor; those need only their own block.
    if (box.size.width == 1 && box.size.height == 1) {
        const int32_t blocks_per_row = align_up(area.width, kBlockSide) / kBlockSide;
        blocks += (box.y / kBlockSide * blocks_per_row + box.x / kBlockSide) * format.block_bytes;
        box.x %= kBlockSide;
        box.y %= kBlockSide;
        area = {kBlockSide, kBlockSide};
    }
    OsVector<uint8_t> decoded;
    if (!decoded.resize(es2_ktc_decode(blocks, area.width, area.height, variant, nullptr)))
        return es2_set_error(GL_OUT_OF_MEMORY);
    es2_ktc_decode(blocks, area.width, area.height, variant, decoded.data());

    const int32_t decoded_code = variant == KtcVariant::Rgb ? DW_TEXEL_RGB888 : DW_TEXEL_RGBA8888;
    es2_copy_texel_rect({decoded.data(), decoded_code, area.width, 0}, box.x, box.y, box.size.width,
                        box.size.height, *code, request.pixels);
}

void read_level(const Request& request) {
    const int32_t code = request.target.image->format;
    const BlockFormat* blocks = find_row(kBlockFormats, &BlockFormat::code, code);
    if (!blocks) return is_convertible(code) ? read_converted(request) : read_as_stored(request);
    const std::optional<KtcVariant> variant = ktc_variant(code);
    if (variant && request.format != blocks->gl) return read_decoded(request, *blocks, *variant);
    read_blocks(request, *blocks);
}

}  // namespace

K17_API void ygl2DrvAPI_glGetTexSubImageKYX(GLenum target, GLint level, GLint xoffset,
                                            GLint yoffset, GLint zoffset, GLsizei width,
                                            GLsizei height, GLsizei depth, GLenum format,
                                            GLenum type, void* pixels) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const Box box = {xoffset, yoffset, zoffset, {width, height, depth}};
    const std::optional<ImageTarget> image = find_image(*ctx, target, ImageTargets::Flat);
    if (!image || !image->check_region(level, box)) return;
    if (!(image->image->present_levels >> level & 1)) return es2_set_error(GL_INVALID_VALUE);
    if (width == 0 || height == 0) return;
    if (!pixels) return es2_set_error(GL_INVALID_VALUE);
    read_level({*image, level, box, format, type, static_cast<uint8_t*>(pixels)});
}

}  // namespace k17::es2
