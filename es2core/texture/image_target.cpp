// Finds the image behind a target, and validates sizes, levels and regions against it.
#include "texture/image_target.h"

#include "program/upload.h"

namespace k17::es2 {
namespace {

bool lies_within(int32_t offset, int32_t size, int32_t limit) {
    return offset >= 0 && size >= 0 && int64_t{offset} + size <= limit;
}

}  // namespace

bool ImageTarget::check_size(Extent size, GLint border) const {
    const int32_t limit = 1 << log2_max_size;
    const bool square_if_face = sampler_type != GL_SAMPLER_CUBE || size.width == size.height;
    return (border == 0 && lies_within(0, size.width, limit) &&
            lies_within(0, size.height, limit) && lies_within(0, size.depth, limit) &&
            square_if_face) ||
           fail(GL_INVALID_VALUE);
}

bool ImageTarget::check_level(GLint level) const {
    return (level >= 0 && level <= max_level) || fail(GL_INVALID_VALUE);
}

bool ImageTarget::check_region(GLint level, const Box& box) const {
    if (!check_level(level)) return false;
    const Extent limit = level_extent(level);
    return (lies_within(box.x, box.size.width, limit.width) &&
            lies_within(box.y, box.size.height, limit.height) &&
            lies_within(box.z, box.size.depth, limit.depth)) ||
           fail(GL_INVALID_VALUE);
}

bool ImageTarget::check_defined(GLint level) const {
    return (image->present_levels >> level & 1) || fail(GL_INVALID_OPERATION);
}

Extent ImageTarget::level_extent(GLint level) const {
    const auto shrink = [level](int32_t size) { return size ? std::max(1, size >> level) : 0; };
    const int32_t depth = sampler_type == GL_SAMPLER_3D_OES ? shrink(image->depth) : 1;
    return {shrink(image->width), shrink(image->height), depth};
}

void ImageTarget::record_level(GLint level, const es2_texture_level& record) const {
    if (level < kRecordedLevels) texture->levels[face][level] = record;
}

std::optional<ImageTarget> find_image(const es2_context& ctx, GLenum target,
                                      ImageTargets accepted) {
    es2_texture* texture = es2_bound_texture(ctx, target);
    const Limits& limits = ctx.limits;
    if (accepted == ImageTargets::Volume) {
        if (target == GL_TEXTURE_3D_OES)
            return ImageTarget{texture,
                               dw_texture_get3dimage(texture->backend),
                               GL_SAMPLER_3D_OES,
                               0,
                               limits.log2_3d_size,
                               limits.log2_3d_size};
    } else if (target == GL_TEXTURE_2D) {
        return ImageTarget{texture,
                           dw_texture_get2dimage(texture->backend),
                           GL_SAMPLER_2D,
                           0,
                           limits.log2_2d_size,
                           limits.log2_2d_size};
    } else if (const std::optional<int32_t> face = cube_face_index(target)) {
        return ImageTarget{texture,
                           dw_texture_getcubemapface(texture->backend, *face),
                           GL_SAMPLER_CUBE,
                           *face,
                           limits.log2_cube_map_size,
                           limits.log2_cube_map_size};
    } else if (target == GL_TEXTURE_YUV_TVX && accepted == ImageTargets::FlatOrYuv) {
        return ImageTarget{texture,
                           dw_texture_get2dplanar(texture->backend, 0),
                           GL_SAMPLER_2D_YUYV_TVX,
                           0,
                           limits.log2_2d_size,
                           0};
    }
    return fail<std::optional<ImageTarget>>(GL_INVALID_ENUM);
}

void image_replaced(es2_context& ctx, es2_texture& texture, GLenum sampler_type) {
    ++texture.storage_changes;
    // Framebuffers that are current in sharing contexts map it again before their next draw.
    if (texture.backend->attachment_count != 0) outdate_render_targets(ctx);
    remap_attachments(ctx, texture);
    es2_texture_changed(ctx, sampler_type, ctx.active_unit);
}

}  // namespace k17::es2
