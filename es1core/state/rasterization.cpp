// Points and lines, shading, the alpha test, the viewport transform and the hints.
#include "state/parameters.h"

namespace k17::es1 {
namespace {

int point_value_count(GLenum pname) { return pname == GL_POINT_DISTANCE_ATTENUATION ? 3 : 1; }

void set_point_parameter(es1_context& ctx, GLenum pname, const Vec4& values) {
    PointState& points = ctx.points;
    ctx.touch(Feed::Points);
    const float limited_size = std::min<float>(values[0], kMaxPointSize);
    switch (pname) {
    case GL_POINT_SIZE_MIN:
        return set_non_negative(points.min_size, limited_size);
    case GL_POINT_SIZE_MAX:
        return set_non_negative(points.max_size, limited_size);
    case GL_POINT_FADE_THRESHOLD_SIZE:
        return set_non_negative(points.fade_threshold, values[0]);
    case GL_POINT_DISTANCE_ATTENUATION:
        if (values[0] < 0 || values[1] < 0 || values[2] < 0) return es1_set_error(GL_INVALID_VALUE);
        points.attenuation = xyz(values);
        points.attenuated = points.attenuation != Vec3{1, 0, 0};
        return;
    default:
        return es1_set_error(GL_INVALID_ENUM);
    }
}

void set_positive(float& field, float value) {
    if (value <= 0) return es1_set_error(GL_INVALID_VALUE);
    field = value;
}

GLenum* find_hint(Hints& hints, GLenum target) {
    switch (target) {
    case GL_PERSPECTIVE_CORRECTION_HINT:
        return &hints.perspective_correction;
    case GL_POINT_SMOOTH_HINT:
        return &hints.point_smooth;
    case GL_LINE_SMOOTH_HINT:
        return &hints.line_smooth;
    case GL_FOG_HINT:
        return &hints.fog;
    case GL_GENERATE_MIPMAP_HINT:
        return &hints.generate_mipmap;
    default:
        return nullptr;
    }
}

}  // namespace

K17_API void yglDrvAPI_glPointSize(GLfloat size) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    set_positive(ctx->points.size, size);
    ctx->touch(Feed::CurrentValues);
}

K17_API void yglDrvAPI_glPointSizex(GLfixed size) { yglDrvAPI_glPointSize(from_fixed(size)); }

K17_API void yglDrvAPI_glPointParameterfv(GLenum pname, const GLfloat* params) {
    if (es1_context* ctx = entry_context(params))
        set_point_parameter(*ctx, pname, read_floats(params, point_value_count(pname)));
}

K17_API void yglDrvAPI_glPointParameterxv(GLenum pname, const GLfixed* params) {
    if (es1_context* ctx = entry_context(params))
        set_point_parameter(*ctx, pname, read_fixed(params, point_value_count(pname)));
}

K17_API void yglDrvAPI_glPointParameterf(GLenum pname, GLfloat param) {
    if (es1_context* ctx = scalar_entry_context(point_value_count(pname)))
        set_point_parameter(*ctx, pname, {param});
}

K17_API void yglDrvAPI_glPointParameterx(GLenum pname, GLfixed param) {
    yglDrvAPI_glPointParameterf(pname, from_fixed(param));
}

// es2core learns the width at the next line draw.
K17_API void yglDrvAPI_glLineWidth(GLfloat width) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    set_positive(ctx->lines.width, width);
    ctx->touch(Feed::Lines);
}

K17_API void yglDrvAPI_glLineWidthx(GLfixed width) { yglDrvAPI_glLineWidth(from_fixed(width)); }

K17_API void yglDrvAPI_glShadeModel(GLenum mode) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (!is_one_of(mode, GL_FLAT, GL_SMOOTH)) return es1_set_error(GL_INVALID_ENUM);
    ctx->key.raster_bits.flat = mode == GL_FLAT;
}

K17_API void yglDrvAPI_glAlphaFunc(GLenum func, GLclampf ref) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (func < GL_NEVER || func > GL_ALWAYS) return es1_set_error(GL_INVALID_ENUM);
    if (!ctx->alpha_test.in_shader) return gl2.glAlphaFuncTVX(func, ref);
    ctx->alpha_test.function = func;
    ctx->alpha_test.reference = clamp_to_unit(ref);
    ctx->stamp_alpha_test();
    ctx->touch(Feed::AlphaTest);
}

K17_API void yglDrvAPI_glAlphaFuncx(GLenum func, GLclampx ref) {
    yglDrvAPI_glAlphaFunc(func, from_fixed(ref));
}

K17_API void yglDrvAPI_glAlphaFactorfKYX(GLfloat factor) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    ctx->alpha_factor = factor;
    ctx->touch(Feed::AlphaTest);
}

K17_API void yglDrvAPI_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (width < 0 || height < 0) return es1_set_error(GL_INVALID_VALUE);
    ctx->viewport = {x, y, std::min(width, kMaxViewportSize), std::min(height, kMaxViewportSize)};
    gl2.glViewport(x, y, width, height);
}

K17_API void yglDrvAPI_glDepthRangef(GLclampf zNear, GLclampf zFar) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    ctx->depth_near = clamp_to_unit(zNear);
    ctx->depth_far = clamp_to_unit(zFar);
    gl2.glDepthRangef(zNear, zFar);
}

K17_API void yglDrvAPI_glDepthRangex(GLclampx zNear, GLclampx zFar) {
    yglDrvAPI_glDepthRangef(from_fixed(zNear), from_fixed(zFar));
}

// Hints are only stored.
K17_API void yglDrvAPI_glHint(GLenum target, GLenum mode) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    GLenum* hint = find_hint(ctx->hints, target);
    if (!hint) return es1_set_error(GL_INVALID_ENUM);
    set_enum(*hint, mode, GL_DONT_CARE, GL_FASTEST, GL_NICEST);
}

}  // namespace k17::es1
