// Image uploads. es2core does them; the shadow follows those that it accepts.
#include "core/context.h"
#include "core/error_probe.h"

namespace k17::es1 {
namespace {

// What the shadow keeps of an upload that defines an image.
struct ImageShape {
    GLsizei width;
    GLsizei height;
    GLenum base_format;
};

GLenum es1_compressed_base_format(GLenum internal_format, GLenum fallback) {
    switch (internal_format) {
    case GL_KTC_RGBA_INTERPOLATED_ALPHA_TVX:
    case GL_KTC_RGBA_EXPLICIT_ALPHA_TVX:
    case GL_PALETTE4_RGBA8_OES:
    case GL_PALETTE4_RGBA4_OES:
    case GL_PALETTE4_RGB5_A1_OES:
    case GL_PALETTE8_RGBA8_OES:
    case GL_PALETTE8_RGBA4_OES:
    case GL_PALETTE8_RGB5_A1_OES:
        return GL_RGBA;
    case GL_NRX_X_TVX:
    case GL_NRX_XY_TVX:
    case GL_KTC_RGB_TVX:
    case GL_PALETTE4_RGB8_OES:
    case GL_PALETTE4_R5_G6_B5_OES:
    case GL_PALETTE8_RGB8_OES:
    case GL_PALETTE8_R5_G6_B5_OES:
    case GL_ETC1_RGB8_OES:
        return GL_RGB;
    case kYuvImage:
        return fallback;
    default:
        return internal_format;
    }
}

bool is_paletted(GLenum format) {
    return format >= GL_PALETTE4_RGB8_OES && format <= GL_PALETTE8_RGB5_A1_OES;
}

std::optional<int> cube_face(GLenum target) {
    return index_in(target, GL_TEXTURE_CUBE_MAP_POSITIVE_X_OES, kCubeFaces);
}

bool is_image_target(GLenum target) { return target == GL_TEXTURE_2D || cube_face(target); }

bool is_valid_size(GLsizei size) { return size >= 0 && (size & (size - 1)) == 0; }

bool es1_cube_map_consistent(const es1_context& ctx) {
    const es1_texture_shadow& cube = *ctx.unit().bound_cube;
    for (int face = 0; face < kCubeFaces; ++face)
        if (cube.width[face] == 0 || cube.width[face] != cube.height[face] ||
            cube.format[face] != cube.format[0])
            return false;
    return true;
}

void generate_mipmap_if_asked(const es1_context& ctx, GLenum target) {
    if (!gl2.glGenerateMipmap) return;
    if (target == GL_TEXTURE_2D) {
        if (ctx.unit().bound_2d->generate_mipmap) gl2.glGenerateMipmap(GL_TEXTURE_2D);
    } else if (ctx.unit().bound_cube->generate_mipmap && es1_cube_map_consistent(ctx)) {
        gl2.glGenerateMipmap(GL_TEXTURE_CUBE_MAP_OES);
    }
}

// `shape` is absent when only texels changed.
void base_level_changed(es1_context& ctx, const ErrorProbe& probe, GLenum target,
                        std::optional<ImageShape> shape = std::nullopt) {
    if (!is_image_target(target)) {
        if (!probe.had_error()) es1_set_error(GL_INVALID_ENUM);
        return;
    }
    if (shape) record_base_image(ctx, target, shape->width, shape->height, shape->base_format);
    generate_mipmap_if_asked(ctx, target);
}

}  // namespace

void record_base_image(es1_context& ctx, GLenum target, GLsizei width, GLsizei height,
                       GLenum format) {
    const bool is_2d = target == GL_TEXTURE_2D;
    es1_texture_shadow& shadow = is_2d ? *ctx.unit().bound_2d : *ctx.unit().bound_cube;
    const int face = cube_face(target).value_or(0);
    shadow.width[face] = width;
    shadow.height[face] = height;
    shadow.format[face] = format;
    if (face == 0) refresh_sampled_format(ctx, is_2d ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP_OES);
}

K17_API void yglDrvAPI_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                    GLsizei height, GLint border, GLenum format, GLenum type,
                                    const void* pixels) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    ErrorProbe probe;
    // Such a size is an error, yet the image is loaded all the same.
    if (!is_valid_size(width) || !is_valid_size(height)) es1_set_error(GL_INVALID_VALUE);
    if (probe.accepts(gl2.glTexImage2D, target, level, internalformat, width, height, border,
                      format, type, pixels) &&
        level == 0) {
        const ImageShape shape = {width, height, es1_compressed_base_format(internalformat, type)};
        base_level_changed(*ctx, probe, target, shape);
    }
}

K17_API void yglDrvAPI_glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x,
                                        GLint y, GLsizei width, GLsizei height, GLint border) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    ErrorProbe probe;
    if (probe.accepts(gl2.glCopyTexImage2D, target, level, internalformat, x, y, width, height,
                      border) &&
        level == 0) {
        const GLenum base_format = es1_compressed_base_format(internalformat, GL_INVALID_ENUM);
        base_level_changed(*ctx, probe, target, ImageShape{width, height, base_format});
    }
}

K17_API void yglDrvAPI_glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                       GLsizei width, GLsizei height, GLenum format, GLenum type,
                                       const void* pixels) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    ErrorProbe probe;
    if (probe.accepts(gl2.glTexSubImage2D, target, level, xoffset, yoffset, width, height, format,
                      type, pixels) &&
        level == 0)
        base_level_changed(*ctx, probe, target);
}

K17_API void yglDrvAPI_glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                           GLint x, GLint y, GLsizei width, GLsizei height) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    ErrorProbe probe;
    if (probe.accepts(gl2.glCopyTexSubImage2D, target, level, xoffset, yoffset, x, y, width,
                      height) &&
        level == 0)
        base_level_changed(*ctx, probe, target);
}

K17_API void yglDrvAPI_glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                              GLsizei width, GLsizei height, GLint border,
                                              GLsizei imageSize, const void* data) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    // A paletted image with a negative level is a whole chain that starts at level 0.
    const bool defines_base = level == 0 || (level < 0 && is_paletted(internalformat));
    if (!defines_base)
        return gl2.glCompressedTexImage2D(target, level, internalformat, width, height, border,
                                          imageSize, data);
    if (ctx->no_op) return;
    if (!is_image_target(target)) return es1_set_error(GL_INVALID_ENUM);

    ErrorProbe probe;
    if (probe.accepts(gl2.glCompressedTexImage2D, target, level, internalformat, width, height,
                      border, imageSize, data))
        record_base_image(*ctx, target, width, height,
                          es1_compressed_base_format(internalformat, GL_INVALID_ENUM));
}

}  // namespace k17::es1
