// State that shapes primitives and clears. These entries keep their values even while the driver
// is infinitely fast, so that queries go on answering.
#include "state/raster_state.h"

#include "program/upload.h"

namespace k17::es2 {
namespace {

constexpr EnumCode kCullFaces[] = {
    {GL_FRONT, DW_CULL_FRONT},
    {GL_BACK, DW_CULL_BACK},
    {GL_FRONT_AND_BACK, DW_CULL_FRONT_AND_BACK},
};

void push_cull_face(const es2_context& ctx) {
    send(ctx, dw_cull_face, *code_of(kCullFaces, ctx.cull_face));
}

// A framebuffer object is stored upside down, which mirrors the winding.
void push_front_face(const es2_context& ctx) {
    const bool mirrored = ctx.orientation == DW_ORIENTATION_OFFSCREEN;
    const bool clockwise = (ctx.front_face == GL_CW) != mirrored;
    send(ctx, dw_front_face, clockwise ? DW_WINDING_CW : DW_WINDING_CCW);
}

}  // namespace

void push_default_state(es2_context& ctx) {
    push_all_enables(ctx);
    push_fragment_state(ctx);
    push_cull_face(ctx);
    push_front_face(ctx);
    send(ctx, dw_depth_range, ctx.depth_near, ctx.depth_far);
    send(ctx, dw_line_width, ctx.line_width);
    send(ctx, dw_polygon_offset, ctx.polygon_offset_factor, ctx.polygon_offset_units);
    send(ctx, dw_sample_coverage, ctx.sample_coverage, ctx.sample_coverage_invert);
    send(ctx, dw_clear_color, ctx.clear_color.data());
    send(ctx, dw_clear_depth, ctx.clear_depth);
    send(ctx, dw_clear_stencil, ctx.clear_stencil);
    send(ctx, dw_round_mode, DW_ROUND_EVEN);
    ctx.defaults_sent = true;
}

void set_viewport(es2_context& ctx, const Rect& viewport) {
    ctx.viewport = {viewport.x, viewport.y, std::min(viewport.width, ctx.limits.viewport_width),
                    std::min(viewport.height, ctx.limits.viewport_height)};
}

void push_viewport(es2_context& ctx) {
    if (ctx.infinitely_fast()) return;
    const dw_orientation orientation =
        ctx.draws_offscreen() ? DW_ORIENTATION_OFFSCREEN : DW_ORIENTATION_WINDOW;
    const Rect& box = ctx.viewport;
    dw_viewport(ctx.backend, orientation, box.x, box.y, box.width, box.height);
    if (std::exchange(ctx.orientation, orientation) == orientation && !ctx.bypass.unchanged_raster)
        return;
    push_scissor(ctx);
    push_front_face(ctx);
}

void push_scissor(const es2_context& ctx) {
    const Rect& box = ctx.scissor;
    send(ctx, dw_scissor, ctx.orientation, box.x, box.y, box.width, box.height);
}

K17_API void ygl2DrvAPI_glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    if (width < 0 || height < 0) return es2_set_error(GL_INVALID_VALUE);
    set_viewport(*ctx, {x, y, width, height});
    // Applications set the viewport when their window changes size; this is where eglcore notices.
    ctx->callbacks.revalidate_window();
    push_viewport(*ctx);
}

K17_API void ygl2DrvAPI_glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    if (width < 0 || height < 0) return es2_set_error(GL_INVALID_VALUE);
    ctx->scissor = {x, y, width, height};
    push_scissor(*ctx);
}

K17_API void ygl2DrvAPI_glDepthRangef(GLclampf zNear, GLclampf zFar) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->depth_near = clamp_to_unit(zNear);
    ctx->depth_far = clamp_to_unit(zFar);
    depth_range_changed(*ctx);
    send(*ctx, dw_depth_range, ctx->depth_near, ctx->depth_far);
}

K17_API void ygl2DrvAPI_glCullFace(GLenum mode) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    if (!code_of(kCullFaces, mode)) return es2_set_error(GL_INVALID_ENUM);
    ctx->cull_face = mode;
    push_cull_face(*ctx);
}

K17_API void ygl2DrvAPI_glFrontFace(GLenum mode) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    if (mode != GL_CW && mode != GL_CCW) return es2_set_error(GL_INVALID_ENUM);
    ctx->front_face = mode;
    push_front_face(*ctx);
}

// No width is an error; each is brought into the range.
K17_API void ygl2DrvAPI_glLineWidth(GLfloat width) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    const auto [thinnest, widest] = ctx->limits.line_width_range;
    width = width > thinnest ? std::min(width, widest) : thinnest;
    if (std::exchange(ctx->line_width, width) != width || ctx->bypass.unchanged_raster)
        send(*ctx, dw_line_width, width);
}

K17_API void ygl2DrvAPI_glPolygonOffset(GLfloat factor, GLfloat units) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->polygon_offset_factor = factor;
    ctx->polygon_offset_units = units;
    send(*ctx, dw_polygon_offset, factor, units);
}

K17_API void ygl2DrvAPI_glSampleCoverage(GLclampf value, GLboolean invert) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->sample_coverage = value;
    ctx->sample_coverage_invert = invert;
    send(*ctx, dw_sample_coverage, value, ctx->sample_coverage_invert);
}

K17_API void ygl2DrvAPI_glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->clear_color = clamp_color(red, green, blue, alpha);
    send(*ctx, dw_clear_color, ctx->clear_color.data());
}

// Unlike the standard's, the value is stored without clamping.
K17_API void ygl2DrvAPI_glClearDepthf(GLclampf depth) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->clear_depth = depth;
    send(*ctx, dw_clear_depth, depth);
}

K17_API void ygl2DrvAPI_glClearStencil(GLint s) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    ctx->clear_stencil = s;
    send(*ctx, dw_clear_stencil, s);
}

}  // namespace k17::es2
