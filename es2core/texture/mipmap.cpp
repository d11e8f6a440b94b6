// glGenerateMipmap. The back end does the filtering.
#include "framebuffer/render_targets.h"
#include "texture/image_target.h"
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

bool is_cube_complete(dw_texture& texture) {
    const uint16_t size = dw_texture_getcubemapface(&texture, 0)->width;
    for (int32_t face = 0; face < kCubeFaces; ++face) {
        const dw_image& image = *dw_texture_getcubemapface(&texture, face);
        if (image.width != size || image.height != size) return false;
    }
    return size != 0;
}

// Records its own errors.
const dw_image* base_image(const es2_context& ctx, GLenum target) {
    const es2_texture* texture = es2_bound_texture(ctx, target);
    switch (target) {
    case GL_TEXTURE_2D:
        return dw_texture_get2dimage(texture->backend);
    case GL_TEXTURE_3D_OES:
        return dw_texture_get3dimage(texture->backend);
    case GL_TEXTURE_CUBE_MAP:
        if (!is_cube_complete(*texture->backend)) return fail<dw_image*>(GL_INVALID_OPERATION);
        return dw_texture_getcubemapface(texture->backend, 0);
    default:
        return fail<dw_image*>(GL_INVALID_ENUM);
    }
}

bool is_compressed_or_depth(int32_t code) {
    return code >= DW_TEXEL_KTC_RGB && code <= DW_TEXEL_DEPTH24_STENCIL8;
}

// A compressed level 0 without texels is no image to the back end, which then cannot tell its
// format; the record of what the application gave still can.
bool base_is_compressed(const es2_texture& texture, GLenum target, const dw_image& image) {
    if (is_compressed_or_depth(image.format)) return true;
    if (target == GL_TEXTURE_CUBE_MAP || (image.present_levels & 1)) return false;
    return find_row(kBlockFormats, &BlockFormat::gl, texture.levels[0][0].internal_format);
}

}  // namespace

K17_API void ygl2DrvAPI_glGenerateMipmap(GLenum target) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    const dw_image* image = base_image(*ctx, target);
    if (!image) return;
    es2_texture& texture = *es2_bound_texture(*ctx, target);
    if (base_is_compressed(texture, target, *image)) return es2_set_error(GL_INVALID_OPERATION);
    if (image->width == 1 && image->height == 1 && image->depth == 1) return;

    if (ctx->framebuffer->color.texture == &texture) es2_resolve_render_target(*ctx);
    es2_unbind_egl_image(*ctx, texture);
    if (dw_texture_generatemipmaps(ctx->backend, texture.backend) != DW_OK)
        es2_set_error(GL_OUT_OF_MEMORY);
    image_replaced(*ctx, texture, find_texture_target(target)->sampler_type);
}

}  // namespace k17::es2
