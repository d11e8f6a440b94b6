// The fog parameters.
#include "state/parameters.h"

namespace k17::es1 {
namespace {

int value_count(GLenum pname) { return pname == GL_FOG_COLOR ? 4 : 1; }

FogMode mode_code(GLenum mode) {
    return mode == GL_LINEAR ? FogMode::Linear : mode == GL_EXP ? FogMode::Exp : FogMode::Exp2;
}

void set_fog(es1_context& ctx, GLenum pname, const Vec4& values) {
    FogState& fog = ctx.fog;
    ctx.touch(Feed::Fog);
    switch (pname) {
    case GL_FOG_DENSITY:
        return set_non_negative(fog.density, values[0]);
    case GL_FOG_START:
        fog.start = values[0];
        return;
    case GL_FOG_END:
        fog.end = values[0];
        return;
    case GL_FOG_COLOR:
        fog.color = values;
        return;
    case GL_FOG_MODE:
        set_enum(fog.mode, enum_from(values[0]), GL_EXP, GL_EXP2, GL_LINEAR);
        return es1_update_fog_state(ctx);
    case GL_FOG_COORDINATE_SOURCE:
        set_enum(fog.source, enum_from(values[0]), GL_FOG_COORDINATE, GL_FRAGMENT_DEPTH);
        return es1_update_fog_state(ctx);
    default:
        return es1_set_error(GL_INVALID_ENUM);
    }
}

// Only the mode passes as an enum, so the coordinate source cannot be set in fixed point.
Vec4 read_fixed_fog(GLenum pname, const GLfixed* params, int count) {
    if (pname == GL_FOG_COORDINATE_SOURCE) return {};
    return pname == GL_FOG_MODE ? read_floats(params, count) : read_fixed(params, count);
}

}  // namespace

void es1_update_fog_state(es1_context& ctx) {
    const FogState& fog = ctx.fog;
    ctx.key.raster_bits.fog = fog.enabled ? mode_code(fog.mode) : FogMode::Off;
    ctx.key.transform_bits.fog_coordinate = fog.enabled && fog.source == GL_FOG_COORDINATE;
}

K17_API void yglDrvAPI_glFogfv(GLenum pname, const GLfloat* params) {
    if (es1_context* ctx = entry_context(params))
        set_fog(*ctx, pname, read_floats(params, value_count(pname)));
}

K17_API void yglDrvAPI_glFogxv(GLenum pname, const GLfixed* params) {
    if (es1_context* ctx = entry_context(params))
        set_fog(*ctx, pname, read_fixed_fog(pname, params, value_count(pname)));
}

K17_API void yglDrvAPI_glFogf(GLenum pname, GLfloat param) {
    if (es1_context* ctx = scalar_entry_context(value_count(pname))) set_fog(*ctx, pname, {param});
}

K17_API void yglDrvAPI_glFogx(GLenum pname, GLfixed param) {
    yglDrvAPI_glFogf(pname, pname == GL_FOG_MODE ? static_cast<GLfloat>(param) : from_fixed(param));
}

K17_API void yglDrvAPI_glFogCoordf(GLfloat coord) {
    es1_context* ctx = current_context();
    if (!ctx) return;
    ctx->current.fog_coordinate = coord;
    ctx->touch(Feed::Fog);
}

}  // namespace k17::es1
