// The two draw entries and glClear.
#include "draw/draw_dump.h"
#include "draw/indices.h"
#include "draw/streams.h"
#include "framebuffer/render_targets.h"
#include "program/upload.h"

namespace k17::es2 {
namespace {

static_assert(GL_POINTS == DW_POINTS && GL_TRIANGLE_FAN == DW_TRIANGLE_FAN);

// The vertices that make whole primitives; 0 when there is nothing to draw.
[[gnu::always_inline]] inline uint32_t drawable_count(const es2_context& ctx, GLenum mode,
                                                      uint32_t count) {
    switch (mode) {
    case GL_POINTS:
        return count;
    case GL_LINES:
        return count & ~1u;
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
        return count >= 2 ? count : 0;
    default:
        if (ctx.enables.has(DW_ENABLE_CULL_FACE) && ctx.cull_face == GL_FRONT_AND_BACK) return 0;
        if (mode == GL_TRIANGLES) return count - dw_modulo3(count);
        return count >= 3 ? count : 0;
    }
}

// A texture unit cannot serve samplers of two types in one draw.
[[gnu::noinline]] bool unit_types_agree(const std::vector<glsl_sampler>& samplers,
                                        const OsVector<int32_t>& units) {
    GLenum unit_types[GLSL_MAX_COMBINED_TEXTURE_UNITS] = {};
    for (size_t i = 0; i < samplers.size(); ++i) {
        GLenum& type = unit_types[units[i]];
        if (type != GL_NONE && type != samplers[i].type) return false;
        type = samplers[i].type;
    }
    return true;
}

bool sampler_types_agree(const es2_program& program) {
    // One unit for each sampler, so a program with fewer than two has nothing to compare.
    const OsVector<int32_t>& units = program.sampler_units;
    return units.size() < 2 || unit_types_agree(program.linked->samplers, units);
}

[[gnu::always_inline]] inline bool prepare_framebuffer(es2_context& ctx) {
    refresh_render_targets(ctx);
    return es2_check_framebuffer(ctx) == GL_FRAMEBUFFER_COMPLETE ||
           fail(GL_INVALID_FRAMEBUFFER_OPERATION);
}

// What validation leaves for the draw to do.
struct DrawPlan {
    uint32_t drawn = 0;     // the count to draw; 0 when the draw stops, with or without an error
    bool per_draw = false;  // the streams must be copied for this draw
};

// Inlined into both draws, with the steps above, so that a draw with nothing changed pays only
// their tests and makes no call.
[[gnu::always_inline]] inline DrawPlan validate_draw(es2_context& ctx, GLenum mode, GLsizei count) {
    if (count < 0) return fail<DrawPlan>(GL_INVALID_VALUE);
    if (mode > GL_TRIANGLE_FAN) return fail<DrawPlan>(GL_INVALID_ENUM);
    const uint32_t drawn = drawable_count(ctx, mode, count);
    if (drawn == 0 || !ctx.program) return {};

    const es2_program& program = *ctx.program;
    const Streams streams =
        program.is_linked() ? attach_buffer_streams(ctx, program) : Streams::Refused;
    if (streams == Streams::Refused || !sampler_types_agree(program))
        return fail<DrawPlan>(GL_INVALID_OPERATION);
    if (!prepare_framebuffer(ctx)) return {};
    return {drawn, streams == Streams::PerDraw};
}

}  // namespace

K17_API void ygl2DrvAPI_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (first < 0) return es2_set_error(GL_INVALID_VALUE);
    const SharedObjectsLock lock(*ctx->shared);
    const DrawPlan plan = validate_draw(*ctx, mode, count);
    if (plan.drawn == 0) return;

    es2_program& program = *ctx->program;
    if (plan.per_draw) {
        if (!attach_per_draw_streams(*ctx, program, first, plan.drawn)) return;
        first = 0;
    }
    // As in glDrawElements: a program that cannot be loaded draws nothing, so there is nothing to
    // describe and nothing to resolve.
    if (!upload_program(*ctx, program)) return;
    const DrawDump dump(*ctx, count);
    dw_primitive_drawarrays(ctx->backend, mode, first, plan.drawn);
    ctx->framebuffer->rendering_pending = true;
}

K17_API void ygl2DrvAPI_glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                       const void* indices) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock lock(*ctx->shared);
    const DrawPlan plan = validate_draw(*ctx, mode, count);
    DrawIndices source;
    if (plan.drawn == 0 || !source.locate(*ctx, type, indices, plan.drawn)) return;

    es2_program& program = *ctx->program;
    if (plan.per_draw) {
        const std::optional<DrawIndices::Range> range = source.rebase();
        if (!range || !attach_per_draw_streams(*ctx, program, range->first, range->count)) return;
    }
    if (!upload_program(*ctx, program)) return;
    const DrawDump dump(*ctx, count);
    source.draw(*ctx, mode);
    ctx->framebuffer->rendering_pending = true;
}

// Unknown bits are ignored, and write-only rendering has no depth or stencil to clear.
K17_API void ygl2DrvAPI_glClear(GLbitfield mask) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock lock(*ctx->shared);
    if (!prepare_framebuffer(*ctx)) return;
    if (ctx->write_only) mask &= GL_COLOR_BUFFER_BIT;
    uint32_t buffers = 0;
    if (mask & GL_COLOR_BUFFER_BIT) buffers |= DW_CLEAR_COLOR;
    if (mask & GL_DEPTH_BUFFER_BIT) buffers |= DW_CLEAR_DEPTH;
    if (mask & GL_STENCIL_BUFFER_BIT) buffers |= DW_CLEAR_STENCIL;
    dw_primitive_clear(ctx->backend, buffers);
    ctx->framebuffer->rendering_pending = true;
}

}  // namespace k17::es2
