// The blend colour, equations and factors.
#include "state/raster_state.h"

namespace k17::es2 {
namespace {

constexpr EnumCode kBlendEquations[] = {
    {GL_FUNC_ADD, DW_BLEND_ADD},
    {GL_FUNC_SUBTRACT, DW_BLEND_SUBTRACT},
    {GL_MIN_EXT, DW_BLEND_MIN},
    {GL_MAX_EXT, DW_BLEND_MAX},
    {GL_FUNC_REVERSE_SUBTRACT, DW_BLEND_REVERSE_SUBTRACT},
};

// GL_SRC_ALPHA_SATURATE, a source factor only, is dealt with apart.
constexpr EnumCode kBlendFactors[] = {
    {GL_ZERO, DW_FACTOR_ZERO},
    {GL_ONE, DW_FACTOR_ONE},
    {GL_SRC_COLOR, DW_FACTOR_SRC_COLOR},
    {GL_ONE_MINUS_SRC_COLOR, DW_FACTOR_ONE_MINUS_SRC_COLOR},
    {GL_SRC_ALPHA, DW_FACTOR_SRC_ALPHA},
    {GL_ONE_MINUS_SRC_ALPHA, DW_FACTOR_ONE_MINUS_SRC_ALPHA},
    {GL_DST_COLOR, DW_FACTOR_DST_COLOR},
    {GL_ONE_MINUS_DST_COLOR, DW_FACTOR_ONE_MINUS_DST_COLOR},
    {GL_DST_ALPHA, DW_FACTOR_DST_ALPHA},
    {GL_ONE_MINUS_DST_ALPHA, DW_FACTOR_ONE_MINUS_DST_ALPHA},
    {GL_CONSTANT_COLOR, DW_FACTOR_CONSTANT_COLOR},
    {GL_ONE_MINUS_CONSTANT_COLOR, DW_FACTOR_ONE_MINUS_CONSTANT_COLOR},
    {GL_CONSTANT_ALPHA, DW_FACTOR_CONSTANT_ALPHA},
    {GL_ONE_MINUS_CONSTANT_ALPHA, DW_FACTOR_ONE_MINUS_CONSTANT_ALPHA},
};

bool is_source_factor(GLenum factor) {
    return factor == GL_SRC_ALPHA_SATURATE || code_of(kBlendFactors, factor);
}

void push_blend_factors(const es2_context& ctx) {
    const BlendState& blend = ctx.blend;
    send(ctx, dw_blend_func,
         code_of(kBlendFactors, blend.source_rgb).value_or(DW_FACTOR_SRC_ALPHA_SATURATE),
         *code_of(kBlendFactors, blend.destination_rgb),
         code_of(kBlendFactors, blend.source_alpha).value_or(DW_FACTOR_ONE),
         *code_of(kBlendFactors, blend.destination_alpha));
}

void push_blend_equations(const es2_context& ctx) {
    send(ctx, dw_blend_equation, *code_of(kBlendEquations, ctx.blend.equation_rgb),
         *code_of(kBlendEquations, ctx.blend.equation_alpha));
}

void push_blend_color(const es2_context& ctx) {
    const auto [red, green, blue, alpha] = ctx.blend.color;
    send(ctx, dw_blend_color, unit_to_byte(red), unit_to_byte(green), unit_to_byte(blue),
         unit_to_byte(alpha));
}

}  // namespace

void push_blend_state(const es2_context& ctx) {
    push_blend_color(ctx);
    push_blend_equations(ctx);
    push_blend_factors(ctx);
}

K17_API void ygl2DrvAPI_glBlendColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->blend.color = clamp_color(red, green, blue, alpha);
    push_blend_color(*ctx);
}

K17_API void ygl2DrvAPI_glBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    if (!code_of(kBlendEquations, modeRGB) || !code_of(kBlendEquations, modeAlpha))
        return es2_set_error(GL_INVALID_ENUM);
    ctx->blend.equation_rgb = modeRGB;
    ctx->blend.equation_alpha = modeAlpha;
    push_blend_equations(*ctx);
}

K17_API void ygl2DrvAPI_glBlendEquation(GLenum mode) {
    ygl2DrvAPI_glBlendEquationSeparate(mode, mode);
}

K17_API void ygl2DrvAPI_glBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                            GLenum dstAlpha) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    if (!is_source_factor(srcRGB) || !code_of(kBlendFactors, dstRGB) ||
        !is_source_factor(srcAlpha) || !code_of(kBlendFactors, dstAlpha))
        return es2_set_error(GL_INVALID_ENUM);
    ctx->blend.source_rgb = srcRGB;
    ctx->blend.destination_rgb = dstRGB;
    ctx->blend.source_alpha = srcAlpha;
    ctx->blend.destination_alpha = dstAlpha;
    push_blend_factors(*ctx);
}

K17_API void ygl2DrvAPI_glBlendFunc(GLenum sfactor, GLenum dfactor) {
    ygl2DrvAPI_glBlendFuncSeparate(sfactor, dfactor, sfactor, dfactor);
}

}  // namespace k17::es2
