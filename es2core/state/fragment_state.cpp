// Per-fragment tests and write masks, with the fixed-function extras that ES 1.1 needs.
#include "state/raster_state.h"

namespace k17::es2 {
namespace {

constexpr EnumCode kStencilOperations[] = {
    {GL_KEEP, DW_STENCIL_KEEP},           {GL_ZERO, DW_STENCIL_ZERO},
    {GL_REPLACE, DW_STENCIL_REPLACE},     {GL_INCR, DW_STENCIL_INCR},
    {GL_DECR, DW_STENCIL_DECR},           {GL_INVERT, DW_STENCIL_INVERT},
    {GL_INCR_WRAP, DW_STENCIL_INCR_WRAP}, {GL_DECR_WRAP, DW_STENCIL_DECR_WRAP},
};

constexpr EnumCode kLogicOperations[] = {
    {GL_CLEAR, DW_ROP_CLEAR},
    {GL_AND, DW_ROP_AND},
    {GL_AND_REVERSE, DW_ROP_AND_REVERSE},
    {GL_COPY, DW_ROP_COPY},
    {GL_AND_INVERTED, DW_ROP_AND_INVERTED},
    {GL_NOOP, DW_ROP_NOOP},
    {GL_XOR, DW_ROP_XOR},
    {GL_OR, DW_ROP_OR},
    {GL_NOR, DW_ROP_NOR},
    {GL_EQUIV, DW_ROP_EQUIV},
    {GL_INVERT, DW_ROP_INVERT},
    {GL_OR_REVERSE, DW_ROP_OR_REVERSE},
    {GL_COPY_INVERTED, DW_ROP_COPY_INVERTED},
    {GL_OR_INVERTED, DW_ROP_OR_INVERTED},
    {GL_NAND, DW_ROP_NAND},
    {GL_SET, DW_ROP_SET},
};

struct SurfaceBits {
    int32_t code;
    FramebufferBits bits;
};

constexpr SurfaceBits kSurfaceBits[] = {
    {DW_SURFACE_RGB565, {5, 6, 5, 0}},
    {DW_SURFACE_RGBA4444, {4, 4, 4, 4}},
    {DW_SURFACE_RGBA5551, {5, 5, 5, 1}},
    {DW_SURFACE_RGBX8888, {8, 8, 8, 0}},
    {DW_SURFACE_RGBA8888, {8, 8, 8, 8}},
    {DW_SURFACE_BGRA8888, {8, 8, 8, 8}},
    {DW_SURFACE_RGBA16F, {16, 16, 16, 16}},
    {DW_SURFACE_RGB16F, {16, 16, 16, 0}},
    {DW_SURFACE_DEPTH16, {.depth = 16}},
    {DW_SURFACE_DEPTH24, {.depth = 24}},
    {DW_SURFACE_DEPTH24_STENCIL8, {.depth = 24, .stencil = 8}},
};

constexpr dw_face kBothFaces[] = {DW_FACE_FRONT, DW_FACE_BACK};

FramebufferBits bits_of(const dw_surface* surface) {
    const SurfaceBits* row =
        surface ? find_row(kSurfaceBits, &SurfaceBits::code, surface->format) : nullptr;
    return row ? row->bits : FramebufferBits{};
}

bool check_comparison(GLenum function) {
    return (function >= GL_NEVER && function <= GL_ALWAYS) || fail(GL_INVALID_ENUM);
}

int32_t comparison_code(GLenum function) { return function - GL_NEVER; }

// None for a value that names no face.
std::span<const dw_face> faces_of(GLenum face) {
    const std::span<const dw_face> both = kBothFaces;
    if (face == GL_FRONT) return both.first(1);
    if (face == GL_BACK) return both.last(1);
    return face == GL_FRONT_AND_BACK ? both : fail<std::span<const dw_face>>(GL_INVALID_ENUM);
}

void push_stencil_function(const es2_context& ctx, dw_face face) {
    const StencilState& stencil = ctx.stencil[face];
    send(ctx, dw_stencil_func, face, comparison_code(stencil.function), stencil.reference,
         stencil.value_mask);
}

void push_stencil_operations(const es2_context& ctx, dw_face face) {
    const StencilState& stencil = ctx.stencil[face];
    send(ctx, dw_stencil_op, face, *code_of(kStencilOperations, stencil.fail),
         *code_of(kStencilOperations, stencil.depth_fail),
         *code_of(kStencilOperations, stencil.pass));
}

void push_alpha_test(const es2_context& ctx) {
    send(ctx, dw_alpha_func, comparison_code(ctx.alpha_function));
    send(ctx, dw_alpha_ref_float, ctx.alpha_reference);
}

void push_fog_color(const es2_context& ctx) {
    const auto byte = [&](int channel) {
        return static_cast<uint8_t>(double{ctx.fog_color[channel]} * 255.0);
    };
    send(ctx, dw_fog_color, byte(0), byte(1), byte(2));
}

void push_color_mask(const es2_context& ctx) {
    const bool present = ctx.bits.red != 0;
    const auto [red, green, blue, alpha] = ctx.color_mask;
    send(ctx, dw_color_mask, present && red, present && green, present && blue, present && alpha);
}

void push_depth_mask(const es2_context& ctx) {
    send(ctx, dw_depth_mask, ctx.depth_mask && ctx.bits.depth != 0);
    push_enable(ctx, DW_ENABLE_DEPTH_TEST);
}

}  // namespace

// The write masks follow with the first render targets.
void push_fragment_state(const es2_context& ctx) {
    push_blend_state(ctx);
    push_alpha_test(ctx);
    push_fog_color(ctx);
    send(ctx, dw_rop, *code_of(kLogicOperations, ctx.logic_operation));
    send(ctx, dw_depth_func, comparison_code(ctx.depth_function));
    for (const dw_face face : kBothFaces) {
        push_stencil_function(ctx, face);
        push_stencil_operations(ctx, face);
    }
}

void es2_apply_write_masks(es2_context& ctx, const dw_surface* color, const dw_surface* depth) {
    const FramebufferBits depth_bits = bits_of(depth);
    ctx.bits = bits_of(color);
    ctx.bits.depth = depth_bits.depth;
    ctx.bits.stencil = depth_bits.stencil;
    ctx.bits.samples = color ? color->samples : 1;

    push_color_mask(ctx);
    push_depth_mask(ctx);
    for (const dw_face face : kBothFaces) es2_apply_stencil_mask(ctx, face);
}

void es2_apply_stencil_mask(const es2_context& ctx, dw_face face) {
    send(ctx, dw_stencil_mask, face, ctx.bits.stencil != 0 ? ctx.stencil[face].write_mask : 0);
    push_enable(ctx, DW_ENABLE_STENCIL_TEST);
}

K17_API void ygl2DrvAPI_glColorMask(GLboolean red, GLboolean green, GLboolean blue,
                                    GLboolean alpha) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->color_mask = {red != 0, green != 0, blue != 0, alpha != 0};
    push_color_mask(*ctx);
}

K17_API void ygl2DrvAPI_glDepthFunc(GLenum func) {
    es2_context* ctx = current_context();
    if (!ctx || !check_comparison(func)) return;
    ctx->depth_function = func;
    send(*ctx, dw_depth_func, comparison_code(func));
}

K17_API void ygl2DrvAPI_glDepthMask(GLboolean flag) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->depth_mask = flag;
    push_depth_mask(*ctx);
}

K17_API void ygl2DrvAPI_glStencilFuncSeparate(GLenum faces, GLenum func, GLint ref, GLuint mask) {
    es2_context* ctx = current_context();
    if (!ctx || !check_comparison(func)) return;
    for (const dw_face face : faces_of(faces)) {
        StencilState& stencil = ctx->stencil[face];
        stencil.function = func;
        stencil.reference = static_cast<uint8_t>(ref);
        stencil.value_mask = static_cast<uint8_t>(mask);
        push_stencil_function(*ctx, face);
    }
}

K17_API void ygl2DrvAPI_glStencilFunc(GLenum func, GLint ref, GLuint mask) {
    ygl2DrvAPI_glStencilFuncSeparate(GL_FRONT_AND_BACK, func, ref, mask);
}

K17_API void ygl2DrvAPI_glStencilMaskSeparate(GLenum faces, GLuint mask) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    for (const dw_face face : faces_of(faces)) {
        ctx->stencil[face].write_mask = static_cast<uint8_t>(mask);
        es2_apply_stencil_mask(*ctx, face);
    }
}

K17_API void ygl2DrvAPI_glStencilMask(GLuint mask) {
    ygl2DrvAPI_glStencilMaskSeparate(GL_FRONT_AND_BACK, mask);
}

K17_API void ygl2DrvAPI_glStencilOpSeparate(GLenum faces, GLenum sfail, GLenum dpfail,
                                            GLenum dppass) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    for (const GLenum operation : {sfail, dpfail, dppass})
        if (!code_of(kStencilOperations, operation)) return es2_set_error(GL_INVALID_ENUM);
    for (const dw_face face : faces_of(faces)) {
        StencilState& stencil = ctx->stencil[face];
        stencil.fail = sfail;
        stencil.depth_fail = dpfail;
        stencil.pass = dppass;
        push_stencil_operations(*ctx, face);
    }
}

K17_API void ygl2DrvAPI_glStencilOp(GLenum sfail, GLenum dpfail, GLenum dppass) {
    ygl2DrvAPI_glStencilOpSeparate(GL_FRONT_AND_BACK, sfail, dpfail, dppass);
}

// The generated programs work out the fog factor; only the colour is the back end's business.
K17_API void ygl2DrvAPI_glFogfvTVX(GLenum pname, const GLfloat* params) {
    es2_context* ctx = current_context();
    if (!ctx || pname != GL_FOG_COLOR || !params) return;
    ctx->fog_color = clamp_color(params[0], params[1], params[2], params[3]);
    push_fog_color(*ctx);
}

K17_API void ygl2DrvAPI_glLogicOpTVX(GLenum opcode) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const std::optional<int32_t> code = code_of(kLogicOperations, opcode);
    if (!code) return es2_set_error(GL_INVALID_ENUM);
    ctx->logic_operation = opcode;
    dw_rop(ctx->backend, *code);
}

K17_API void ygl2DrvAPI_glAlphaFuncTVX(GLenum func, GLclampf ref) {
    es2_context* ctx = entry_context();
    if (!ctx || !check_comparison(func)) return;
    ctx->alpha_function = func;
    ctx->alpha_reference = clamp_to_unit(ref);
    push_alpha_test(*ctx);
}

}  // namespace k17::es2
