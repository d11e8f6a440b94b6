// The queries for texture environments, texture parameters and coordinate generation.
#include "state/state_values.h"

namespace k17::es1 {
namespace {

// Scales lose their fraction, even in the float and fixed-point forms.
StateValues scale_state(const Combiner& combiner) {
    return floats(static_cast<float>(truncate_to_int(combiner.scale)));
}

StateValues environment_state(const TextureUnit& unit, GLenum target, GLenum pname) {
    if (target == GL_POINT_SPRITE_OES && pname == GL_COORD_REPLACE_OES)
        return integers(unit.coord_replace);
    if (target != GL_TEXTURE_ENV) return {};

    const auto argument = [pname](GLenum first) {
        return index_in(pname, first, kCombinerArguments);
    };
    if (const auto n = argument(GL_SRC0_RGB)) return integers(unit.rgb.source[*n]);
    if (const auto n = argument(GL_SRC0_ALPHA)) return integers(unit.alpha.source[*n]);
    if (const auto n = argument(GL_OPERAND0_RGB)) return integers(unit.rgb.operand[*n]);
    if (const auto n = argument(GL_OPERAND0_ALPHA)) return integers(unit.alpha.operand[*n]);
    switch (pname) {
    case GL_TEXTURE_ENV_MODE:
        return integers(unit.env_mode);
    case GL_COMBINE_RGB:
        return integers(unit.rgb.function);
    case GL_COMBINE_ALPHA:
        return integers(unit.alpha.function);
    case GL_RGB_SCALE:
        return scale_state(unit.rgb);
    case GL_ALPHA_SCALE:
        return scale_state(unit.alpha);
    case GL_TEXTURE_ENV_COLOR:
        return floats(unit.env_color);  // truncated by an integer query
    default:
        return invalid_enum();
    }
}

StateValues parameter_state(es1_context& ctx, GLenum target, GLenum pname) {
    const es1_texture_shadow* shadow = bound_shadow(ctx, target);
    if (!shadow) return {};
    if (pname == GL_GENERATE_MIPMAP) return integers(shadow->generate_mipmap);
    if (pname == GL_TEXTURE_CROP_RECT_OES) {
        const auto [x, y, width, height] = shadow->crop;
        return integers(x, y, width, height);
    }
    if (!is_sampler_parameter(pname)) return invalid_enum();
    GLint value = 0;
    gl2.glGetTexParameteriv(target, pname, &value);
    return integers(value);
}

StateValues generation_state(const TextureUnit& unit, GLenum coord, GLenum pname) {
    if (coord != GL_TEXTURE_GEN_STR_OES || pname != GL_TEXTURE_GEN_MODE_OES) return invalid_enum();
    return integers(unit.generation_mode);
}

}  // namespace

K17_API void yglDrvAPI_glGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
    if (const es1_context* ctx = current_context(params))
        write_integers(environment_state(ctx->unit(), target, pname), params);
}

K17_API void yglDrvAPI_glGetTexEnvfv(GLenum target, GLenum pname, GLfloat* params) {
    if (const es1_context* ctx = current_context(params))
        write_floats(environment_state(ctx->unit(), target, pname), params);
}

// Enums and flags are not scaled.
K17_API void yglDrvAPI_glGetTexEnvxv(GLenum target, GLenum pname, GLfixed* params) {
    const es1_context* ctx = current_context(params);
    if (!ctx) return;
    const StateValues state = environment_state(ctx->unit(), target, pname);
    state.type == StateValues::Type::Integer ? write_integers(state, params)
                                             : write_fixed(state, params);
}

K17_API void yglDrvAPI_glGetTexParameteriv(GLenum target, GLenum pname, GLint* params) {
    if (es1_context* ctx = current_context(params))
        write_integers(parameter_state(*ctx, target, pname), params);
}

K17_API void yglDrvAPI_glGetTexParameterfv(GLenum target, GLenum pname, GLfloat* params) {
    if (es1_context* ctx = current_context(params))
        write_floats(parameter_state(*ctx, target, pname), params);
}

K17_API void yglDrvAPI_glGetTexParameterxv(GLenum target, GLenum pname, GLfixed* params) {
    yglDrvAPI_glGetTexParameteriv(target, pname, params);
}

K17_API void yglDrvAPI_glGetTexGenivOES(GLenum coord, GLenum pname, GLint* params) {
    if (const es1_context* ctx = current_context(params))
        write_integers(generation_state(ctx->unit(), coord, pname), params);
}

K17_API void yglDrvAPI_glGetTexGenfvOES(GLenum coord, GLenum pname, GLfloat* params) {
    if (const es1_context* ctx = current_context(params))
        write_floats(generation_state(ctx->unit(), coord, pname), params);
}

K17_API void yglDrvAPI_glGetTexGenxvOES(GLenum coord, GLenum pname, GLfixed* params) {
    yglDrvAPI_glGetTexGenivOES(coord, pname, params);
}

}  // namespace k17::es1
