// Selecting and enabling texture units, their environments and coordinate generation.
#include "state/parameters.h"

namespace k17::es1 {
namespace {

int value_count(GLenum pname) { return pname == GL_TEXTURE_ENV_COLOR ? 4 : 1; }

bool is_number(GLenum pname) {
    return is_one_of(pname, GL_TEXTURE_ENV_COLOR, GL_RGB_SCALE, GL_ALPHA_SCALE);
}

void set_source(GLenum& source, GLenum value) {
    set_enum(source, value, GL_TEXTURE, GL_TEXTURE0, GL_TEXTURE1, GL_CONSTANT, GL_PRIMARY_COLOR,
             GL_PREVIOUS);
}

void set_function(Combiner& combiner, GLenum value) {
    set_enum(combiner.function, value, GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED,
             GL_INTERPOLATE, GL_SUBTRACT);
}

void set_environment_parameter(TextureUnit& unit, GLenum pname, const Vec4& values) {
    const GLenum value = enum_from(values[0]);
    const auto argument = [pname](GLenum first) {
        return index_in(pname, first, kCombinerArguments);
    };
    if (const auto n = argument(GL_SRC0_RGB)) return set_source(unit.rgb.source[*n], value);
    if (const auto n = argument(GL_SRC0_ALPHA)) return set_source(unit.alpha.source[*n], value);
    if (const auto n = argument(GL_OPERAND0_RGB))
        return set_enum(unit.rgb.operand[*n], value, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                        GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (const auto n = argument(GL_OPERAND0_ALPHA))
        return set_enum(unit.alpha.operand[*n], value, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    switch (pname) {
    case GL_TEXTURE_ENV_MODE:
        return set_enum(unit.env_mode, value, GL_MODULATE, GL_DECAL, GL_ADD, GL_BLEND, GL_REPLACE,
                        GL_COMBINE);
    case GL_TEXTURE_ENV_COLOR:
        std::ranges::transform(values, unit.env_color.begin(), clamp_to_unit);
        return;
    case GL_COMBINE_RGB:
        if (!is_one_of(value, GL_DOT3_RGB, GL_DOT3_RGBA)) return set_function(unit.rgb, value);
        unit.rgb.function = value;
        return;
    case GL_COMBINE_ALPHA:
        return set_function(unit.alpha, value);
    // Any scale is accepted, not only 1, 2 and 4.
    case GL_RGB_SCALE:
        unit.rgb.scale = values[0];
        return;
    case GL_ALPHA_SCALE:
        unit.alpha.scale = values[0];
        return;
    default:
        return es1_set_error(GL_INVALID_ENUM);
    }
}

void set_environment(es1_context& ctx, GLenum target, GLenum pname, const Vec4& values) {
    if (target == GL_POINT_SPRITE_OES) {
        if (pname != GL_COORD_REPLACE_OES) return es1_set_error(GL_INVALID_ENUM);
        ctx.unit().coord_replace = truncate_to_int(values[0]);
        return;
    }
    ctx.stamp_unit(&UnitStamps::environment, ctx.active_unit);
    ctx.touch(Feed::TextureEnvironment);
    if (target != GL_TEXTURE_ENV) return es1_set_error(GL_INVALID_ENUM);
    set_environment_parameter(ctx.unit(), pname, values);
}

}  // namespace

void set_texture_enable(es1_context& ctx, GLenum capability, bool on) {
    TextureUnit& unit = ctx.unit();
    if (capability == GL_TEXTURE_GEN_STR_OES) {
        if (std::exchange(unit.generates, on) != on)
            ctx.stamp_unit(&UnitStamps::generation, ctx.active_unit);
        return;
    }
    const bool is_2d = capability == GL_TEXTURE_2D;
    if (std::exchange(is_2d ? unit.enabled_2d : unit.enabled_cube, on) == on) return;

    const es1_texture_shadow* sampled = unit.sampled();
    if (sampled && !(is_2d && unit.enabled_cube)) unit.sampled_format = sampled->format[0];
    UnitBits& bits = ctx.key.unit_bits[ctx.active_unit];
    bits.enabled = sampled != nullptr;
    bits.cube_map = unit.enabled_cube;
    // A draw wipes the key of a disabled unit.
    ctx.stamp_whole_unit(ctx.active_unit);
}

K17_API void yglDrvAPI_glActiveTexture(GLenum texture) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    const std::optional<int> unit = index_in(texture, GL_TEXTURE0, kTextureUnits);
    if (!unit) return es1_set_error(GL_INVALID_ENUM);
    ctx->active_unit = *unit;
    if (ctx->matrices.mode == GL_TEXTURE) ctx->matrices.index = texture_matrix(*unit);
    gl2.glActiveTexture(texture);
}

K17_API void yglDrvAPI_glClientActiveTexture(GLenum texture) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    const std::optional<int> unit = index_in(texture, GL_TEXTURE0, kTextureUnits);
    if (!unit) return es1_set_error(GL_INVALID_ENUM);
    ctx->client_unit = *unit;
}

K17_API void yglDrvAPI_glTexEnvfv(GLenum target, GLenum pname, const GLfloat* params) {
    if (es1_context* ctx = entry_context(params))
        set_environment(*ctx, target, pname, read_floats(params, value_count(pname)));
}

// An integer colour is clamped like a float one, not scaled.
K17_API void yglDrvAPI_glTexEnviv(GLenum target, GLenum pname, const GLint* params) {
    if (es1_context* ctx = entry_context(params))
        set_environment(*ctx, target, pname, read_floats(params, value_count(pname)));
}

K17_API void yglDrvAPI_glTexEnvxv(GLenum target, GLenum pname, const GLfixed* params) {
    if (!is_number(pname)) return yglDrvAPI_glTexEnviv(target, pname, params);
    if (es1_context* ctx = entry_context(params))
        set_environment(*ctx, target, pname, read_fixed(params, value_count(pname)));
}

K17_API void yglDrvAPI_glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
    if (es1_context* ctx = scalar_entry_context(value_count(pname)))
        set_environment(*ctx, target, pname, {param});
}

K17_API void yglDrvAPI_glTexEnvi(GLenum target, GLenum pname, GLint param) {
    yglDrvAPI_glTexEnvf(target, pname, static_cast<GLfloat>(param));
}

K17_API void yglDrvAPI_glTexEnvx(GLenum target, GLenum pname, GLfixed param) {
    yglDrvAPI_glTexEnvf(target, pname,
                        is_number(pname) ? from_fixed(param) : static_cast<GLfloat>(param));
}

K17_API void yglDrvAPI_glTexGeniOES(GLenum coord, GLenum pname, GLint param) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    if (coord != GL_TEXTURE_GEN_STR_OES || pname != GL_TEXTURE_GEN_MODE_OES ||
        !is_one_of(param, GL_NORMAL_MAP_OES, GL_REFLECTION_MAP_OES))
        return es1_set_error(GL_INVALID_ENUM);
    const auto mode = static_cast<GLenum>(param);
    if (std::exchange(ctx->unit().generation_mode, mode) != mode)
        ctx->stamp_unit(&UnitStamps::generation, ctx->active_unit);
}

K17_API void yglDrvAPI_glTexGenfOES(GLenum coord, GLenum pname, GLfloat param) {
    yglDrvAPI_glTexGeniOES(coord, pname, truncate_to_int(param));
}

K17_API void yglDrvAPI_glTexGenxOES(GLenum coord, GLenum pname, GLfixed param) {
    yglDrvAPI_glTexGeniOES(coord, pname, param);
}

K17_API void yglDrvAPI_glTexGenivOES(GLenum coord, GLenum pname, const GLint* params) {
    if (entry_context(params)) yglDrvAPI_glTexGeniOES(coord, pname, params[0]);
}

K17_API void yglDrvAPI_glTexGenfvOES(GLenum coord, GLenum pname, const GLfloat* params) {
    if (entry_context(params)) yglDrvAPI_glTexGenfOES(coord, pname, params[0]);
}

K17_API void yglDrvAPI_glTexGenxvOES(GLenum coord, GLenum pname, const GLfixed* params) {
    yglDrvAPI_glTexGenivOES(coord, pname, params);
}

}  // namespace k17::es1
