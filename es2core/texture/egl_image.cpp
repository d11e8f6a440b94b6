// EGL images as the storage of textures and renderbuffers. The object holds one reference to the
// image until its storage is replaced or it dies.
#include "framebuffer/render_targets.h"
#include "texture/image_target.h"

namespace k17::es2 {
namespace {

// A reference that goes back to eglcore unless an object takes it over.
class AcquiredImage {
public:
    AcquiredImage(const es2_context& ctx, void* handle)
        : callbacks_(ctx.callbacks), handle_(handle), image_(callbacks_.acquire_image(handle)) {}
    ~AcquiredImage() {
        if (image_ && handle_) callbacks_.release_image(handle_);
    }
    AcquiredImage(const AcquiredImage&) = delete;
    AcquiredImage& operator=(const AcquiredImage&) = delete;

    const egl_image* get() const { return image_; }
    void* hand_over() { return std::exchange(handle_, nullptr); }

private:
    const egl_client_callbacks& callbacks_;
    void* handle_;
    const egl_image* image_;
};

struct RgbLayout {
    std::array<int32_t, 4> sizes;  // red, green, blue, alpha
    std::array<int32_t, 4> positions;
    std::optional<dw_texel_format> texel_code;
    GLenum renderbuffer_format;  // GL_NONE where it cannot be rendered to
};

constexpr RgbLayout kRgbLayouts[] = {
    {{8, 8, 8, 8}, {0, 8, 16, 24}, DW_TEXEL_RGBA8888, GL_RGBA8_OES},
    {{8, 8, 8, 8}, {16, 8, 0, 24}, DW_TEXEL_BGRA8888, GL_NONE},
    {{5, 6, 5, 0}, {11, 5, 0, kNoAlphaPosition}, DW_TEXEL_RGB565, GL_RGB565},
    {{5, 6, 5, 0}, {11, 5, 0, 0}, std::nullopt, GL_RGB565},
    {{5, 5, 5, 1}, {11, 6, 1, 0}, DW_TEXEL_RGBA5551, GL_RGB5_A1},
    {{5, 5, 5, 1}, {10, 5, 0, 15}, DW_TEXEL_ARGB1555, GL_NONE},
    {{4, 4, 4, 4}, {12, 8, 4, 0}, DW_TEXEL_RGBA4444, GL_RGBA4},
    {{4, 4, 4, 4}, {8, 4, 0, 12}, DW_TEXEL_ARGB4444, GL_NONE},
};

struct YuvLayout {
    egl_pixel_layout layout;
    dw_texel_format texel_code;
    int32_t planes;
    int32_t chroma_height_divisor;  // chroma planes always have half the width
};

constexpr YuvLayout kYuvLayouts[] = {
    {egl_pixel_layout::PackedYuvA, DW_TEXEL_YUYV, 1, 1},
    {egl_pixel_layout::PackedYuvB, DW_TEXEL_UYVY, 1, 1},
    {egl_pixel_layout::ThreePlanes, DW_TEXEL_YV12, 3, 2},
    {egl_pixel_layout::TwoPlanesHalfHeight, DW_TEXEL_NV21, 2, 2},
    {egl_pixel_layout::TwoPlanesFullHeight, DW_TEXEL_YUV422, 2, 1},
};

const RgbLayout* find_rgb_layout(const egl_image* image) {
    if (!image || image->layout != egl_pixel_layout::Rgb) return nullptr;
    const std::array sizes = {image->red_size, image->green_size, image->blue_size,
                              image->alpha_size};
    const std::array positions = {image->red_position, image->green_position, image->blue_position,
                                  image->alpha_position};
    for (const RgbLayout& row : kRgbLayouts)
        if (row.sizes == sizes && row.positions == positions) return &row;
    return nullptr;
}

// These two return the GL error.
GLenum map_rgb_image(es2_context& ctx, es2_texture& texture, const egl_image& image) {
    const RgbLayout* layout = find_rgb_layout(&image);
    if (!layout || !layout->texel_code) return GL_INVALID_OPERATION;
    es2_unbind_egl_image(ctx, texture);
    const int32_t result =
        dw_texture_mapimage(ctx.backend, texture.backend, DW_TEXTURE_2D, 0, *layout->texel_code,
                            image.width, image.height, 1, image.color, image.pitch);
    return result == DW_OK ? GL_NO_ERROR : GL_OUT_OF_MEMORY;
}

GLenum map_yuv_image(es2_context& ctx, es2_texture& texture, const egl_image& image) {
    const YuvLayout* layout = find_row(kYuvLayouts, &YuvLayout::layout, image.layout);
    if (!layout) return GL_INVALID_OPERATION;
    es2_unbind_egl_image(ctx, texture);
    for (int32_t plane = 0; plane < layout->planes; ++plane) {
        const bool luma = plane == 0;
        const int32_t width = luma ? image.width : image.width / 2;
        const int32_t height = luma ? image.height : image.height / layout->chroma_height_divisor;
        if (dw_texture_mapimage(ctx.backend, texture.backend, DW_TEXTURE_YUV, plane,
                                layout->texel_code, width, height, 1, image.planes[plane],
                                luma ? image.pitch : 0) != DW_OK) {
            dw_texture_unmapimage(ctx.backend, texture.backend);
            return GL_OUT_OF_MEMORY;
        }
    }
    return GL_NO_ERROR;
}

}  // namespace

void es2_unbind_egl_image(es2_context& ctx, es2_texture& texture) {
    if (!texture.egl_image) return;
    dw_texture_unmapimage(ctx.backend, texture.backend);
    ctx.callbacks.release_image(std::exchange(texture.egl_image, nullptr));
}

K17_API void ygl2DrvAPI_glEGLImageTargetTexture2DOES(GLenum target, GLeglImageOES handle) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_YUV_TVX)
        return es2_set_error(GL_INVALID_ENUM);
    AcquiredImage image(*ctx, handle);
    if (!image.get()) return es2_set_error(GL_INVALID_OPERATION);

    es2_texture& texture = *es2_bound_texture(*ctx, target);
    const GLenum error = target == GL_TEXTURE_2D ? map_rgb_image(*ctx, texture, *image.get())
                                                 : map_yuv_image(*ctx, texture, *image.get());
    if (error == GL_NO_ERROR)
        texture.egl_image = image.hand_over();
    else
        es2_set_error(error);
    image_replaced(*ctx, texture, find_texture_target(target)->sampler_type);
}

K17_API void ygl2DrvAPI_glEGLImageTargetRenderbufferStorageOES(GLenum target,
                                                               GLeglImageOES handle) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_renderbuffer* renderbuffer = bound_renderbuffer(*ctx, target);
    if (!renderbuffer) return;
    AcquiredImage image(*ctx, handle);
    const RgbLayout* layout = find_rgb_layout(image.get());
    if (!layout || layout->renderbuffer_format == GL_NONE)
        return es2_set_error(GL_INVALID_OPERATION);

    const bool attached = ctx->framebuffer->holds(*renderbuffer);
    if (attached) es2_resolve_render_target(*ctx);
    free_renderbuffer_storage(*ctx, *renderbuffer);
    const RenderbufferFormat& format = *find_renderbuffer_format(layout->renderbuffer_format);
    const egl_image& source = *image.get();
    renderbuffer->surface = dw_surface_map_image(format.code, source.width, source.height, 1,
                                                 source.color, source.pitch);
    if (renderbuffer->surface) {
        renderbuffer->describe_storage(format, source.width, source.height);
        renderbuffer->egl_image = image.hand_over();
    } else {
        es2_set_error(GL_OUT_OF_MEMORY);
    }
    if (attached)
        attachments_changed(*ctx);
    else if (renderbuffer->attachment_count != 0)
        outdate_render_targets(*ctx);
}

}  // namespace k17::es2
