// Reading the framebuffer into client memory, and copying it into textures.
#include "framebuffer/render_targets.h"
#include "texture/image_upload.h"

namespace k17::es2 {
namespace {

// How glReadPixels delivers a surface without converting it.
struct NativePair {
    int32_t code;
    GLenum format;
    GLenum type;
    int32_t bytes_per_pixel;
};

constexpr NativePair kNativePairs[] = {
    {DW_SURFACE_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {DW_SURFACE_RGBA4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {DW_SURFACE_RGBA5551, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {DW_SURFACE_RGBX8888, GL_RGB, GL_UNSIGNED_BYTE, 3},
    {DW_SURFACE_RGBA8888, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {DW_SURFACE_BGRA8888, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4},
    {DW_SURFACE_RGBA16F, GL_RGBA, GL_HALF_FLOAT_OES, 8},
    {DW_SURFACE_RGB16F, GL_RGB, GL_HALF_FLOAT_OES, 6},
    {DW_SURFACE_DEPTH16, GL_DEPTH_COMPONENT16, GL_UNSIGNED_SHORT, 2},
    {DW_SURFACE_DEPTH24, GL_DEPTH_COMPONENT24_OES, GL_UNSIGNED_BYTE, 3},
    {DW_SURFACE_DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8_OES, GL_UNSIGNED_INT_24_8_OES, 4},
};

// How the copies see a surface.
struct CopySource {
    int32_t code;
    GLenum format;
    GLenum type;
    int32_t bytes_per_pixel;
    bool has_alpha;
};

constexpr CopySource kCopySources[] = {
    {DW_SURFACE_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false},
    {DW_SURFACE_RGBA4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, true},
    {DW_SURFACE_RGBA5551, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, true},
    {DW_SURFACE_RGBX8888, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
    {DW_SURFACE_RGBA8888, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
    {DW_SURFACE_BGRA8888, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4, true},
};

// The internal formats and stored codes that a source without alpha cannot fill.
constexpr GLenum kFormatsWithAlpha[] = {GL_ALPHA, GL_RGBA, GL_LUMINANCE_ALPHA, GL_RGBA8_OES,
                                        GL_BGRA_EXT};

constexpr int32_t kCodesNeedingAlpha[] = {
    DW_TEXEL_A8,
    DW_TEXEL_LA8,
    DW_TEXEL_RGBA4444,
    DW_TEXEL_RGBA5551,
    DW_TEXEL_RGBA8888,
    DW_TEXEL_BGRA8888,
    DW_TEXEL_A16F,
    DW_TEXEL_LA16F,
    DW_TEXEL_RGBA16F,
    DW_TEXEL_A32F,
    DW_TEXEL_LA32F,
    DW_TEXEL_RGBA32F,
    DW_TEXEL_KTC_EXPLICIT_ALPHA,
    DW_TEXEL_KTC_INTERPOLATED_ALPHA,
    DW_TEXEL_NRX_ONE_CHANNEL,
    DW_TEXEL_NRX_TWO_CHANNELS,
    DW_TEXEL_RESERVED_COMPRESSED_0,
    DW_TEXEL_RESERVED_COMPRESSED_1,
    DW_TEXEL_RGB10_X2,
};

// Nothing when no pixel is left.
std::optional<Rect> clip(const Rect& wanted, const SurfaceView& view) {
    const int32_t x = std::max(wanted.x, 0);
    const int32_t y = std::max(wanted.y, 0);
    const int64_t width = std::min<int64_t>(view.width, int64_t{wanted.x} + wanted.width) - x;
    const int64_t height = std::min<int64_t>(view.height, int64_t{wanted.y} + wanted.height) - y;
    if (width < 1 || height < 1) return std::nullopt;
    return Rect{x, y, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

bool is_depth_format(GLenum format) {
    return format == GL_DEPTH_COMPONENT16 || format == GL_DEPTH_COMPONENT24_OES ||
           format == GL_DEPTH24_STENCIL8_OES;
}

// A framebuffer object is read from even when it is incomplete, but not through an attachment
// whose level does not exist: there are no pixels behind its surface.
bool has_pixels(const es2_context& ctx, const es2_attachment& attachment) {
    return !ctx.draws_offscreen() || es2_level_is_present(attachment) ||
           fail(GL_INVALID_FRAMEBUFFER_OPERATION);
}

// One copy of a rectangle of the colour target. Every step records its own errors.
class FramebufferCopy {
public:
    FramebufferCopy(es2_context& ctx, const Rect& wanted)
        : ctx_(ctx), surfaces_(es2_get_read_surface(ctx)), wanted_(wanted) {}

    bool find_source() {
        if (!surfaces_.color.surface) return fail(GL_INVALID_OPERATION);
        source_ = find_row(kCopySources, &CopySource::code, surfaces_.color.surface->format);
        clipped_ = clip(wanted_, surfaces_.color);
        return true;
    }

    bool is_empty() const { return !clipped_; }
    bool has_alpha() const { return source_ && source_->has_alpha; }
    ClientPixels layout() const { return {source_->format, source_->type, nullptr, 0}; }

    bool read(dw_read_caller caller) {
        if (!source_) return fail(GL_INVALID_VALUE);
        if (!has_pixels(ctx_, ctx_.framebuffer->color)) return false;
        const Rect& area = *clipped_;
        return (pixels_.resize(uint64_t{1} * source_->bytes_per_pixel * area.width * area.height) &&
                dw_surface_read(ctx_.backend, caller, surfaces_.color.surface, pixels_.data(), true,
                                area.x, area.y, area.width, area.height, 0,
                                surfaces_.is_window) == DW_OK) ||
               fail(GL_OUT_OF_MEMORY);
    }

    // The offsets are where the unclipped rectangle would begin.
    void upload(const ImageTarget& image, GLint level, GLint x, GLint y, GLint z) const {
        const Rect& area = *clipped_;
        const Box box = {
            x + area.x - wanted_.x, y + area.y - wanted_.y, z, {area.width, area.height}};
        es2_upload_subimage(ctx_, image, level, box,
                            {source_->format, source_->type, pixels_.data(), 0});
    }

private:
    es2_context& ctx_;
    ReadSurfaces surfaces_;
    Rect wanted_;
    std::optional<Rect> clipped_;
    const CopySource* source_ = nullptr;
    OsVector<uint8_t> pixels_;
};

// Unlike the standard, a texture that is attached to any framebuffer cannot be copied into.
std::optional<ImageTarget> find_copy_destination(const es2_context& ctx, GLenum target,
                                                 ImageTargets accepted) {
    const es2_texture* texture = es2_bound_texture(ctx, target);
    if (texture && texture->backend->attachment_count != 0)
        return fail<std::optional<ImageTarget>>(GL_INVALID_OPERATION);
    return find_image(ctx, target, accepted);
}

void copy_sub_image(GLenum target, ImageTargets accepted, GLint level, const Box& box, GLint x,
                    GLint y) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const std::optional<ImageTarget> image = find_copy_destination(*ctx, target, accepted);
    if (!image || !image->check_region(level, box)) return;
    FramebufferCopy copy(*ctx, {x, y, box.size.width, box.size.height});
    if (!copy.find_source()) return;
    if (!copy.has_alpha() && std::ranges::count(kCodesNeedingAlpha, image->image->format))
        return es2_set_error(GL_INVALID_OPERATION);
    if (!copy.is_empty() && copy.read(DW_READ_COPY_SUBIMAGE))
        copy.upload(*image, level, box.x, box.y, box.z);
}

}  // namespace

K17_API void ygl2DrvAPI_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                     GLenum type, void* pixels) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const ReadSurfaces surfaces = es2_get_read_surface(*ctx);
    const SurfaceView& view = is_depth_format(format) ? surfaces.depth : surfaces.color;
    if (!view.surface) return es2_set_error(GL_INVALID_OPERATION);
    const std::optional<Rect> area = clip({x, y, width, height}, view);
    if (!area || !pixels) return es2_set_error(GL_INVALID_VALUE);
    const NativePair* native = find_row(kNativePairs, &NativePair::code, view.surface->format);
    const bool raw = native && native->format == format && native->type == type;
    if (!raw && (format != GL_RGBA || type != GL_UNSIGNED_BYTE))
        return es2_set_error(GL_INVALID_ENUM);

    if (!has_pixels(*ctx,
                    is_depth_format(format) ? ctx->framebuffer->depth : ctx->framebuffer->color))
        return;

    // What is left after clipping lands where it belongs within the whole rectangle.
    const uint64_t pixel_bytes = raw ? native->bytes_per_pixel : 4;
    const uint64_t pitch = align_up(pixel_bytes * width, uint64_t{1} << ctx->pack_alignment_log2);
    if (pitch > kMaxAllocation / height) return es2_set_error(GL_INVALID_VALUE);
    uint8_t* start =
        static_cast<uint8_t*>(pixels) + (area->y - y) * pitch + (area->x - x) * pixel_bytes;
    if (dw_surface_read(ctx->backend, DW_READ_PIXELS, view.surface, start, raw, area->x, area->y,
                        area->width, area->height, ctx->pack_alignment_log2, surfaces.is_window,
                        width) != DW_OK)
        es2_set_error(GL_OUT_OF_MEMORY);
}

// Writes no level record.
K17_API void ygl2DrvAPI_glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x,
                                         GLint y, GLsizei width, GLsizei height, GLint border) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (border != 0) return es2_set_error(GL_INVALID_VALUE);
    const Extent size = {width, height};
    const std::optional<ImageTarget> image =
        find_copy_destination(*ctx, target, ImageTargets::Flat);
    if (!image || !image->check_size(size, border) || !image->check_level(level)) return;
    FramebufferCopy copy(*ctx, {x, y, width, height});
    if (!copy.find_source() || copy.is_empty()) return;
    if (!copy.has_alpha() && std::ranges::count(kFormatsWithAlpha, internalformat))
        return es2_set_error(GL_INVALID_OPERATION);

    if (copy.read(DW_READ_COPY_IMAGE) &&
        es2_upload_image(*ctx, *image, level, internalformat, size, copy.layout()))
        copy.upload(*image, level, 0, 0, 0);
}

K17_API void ygl2DrvAPI_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset,
                                            GLint yoffset, GLint x, GLint y, GLsizei width,
                                            GLsizei height) {
    copy_sub_image(target, ImageTargets::Flat, level, {xoffset, yoffset, 0, {width, height}}, x, y);
}

K17_API void ygl2DrvAPI_glCopyTexSubImage3DOES(GLenum target, GLint level, GLint xoffset,
                                               GLint yoffset, GLint zoffset, GLint x, GLint y,
                                               GLsizei width, GLsizei height) {
    copy_sub_image(target, ImageTargets::Volume, level,
                   {xoffset, yoffset, zoffset, {width, height}}, x, y);
}

}  // namespace k17::es2
