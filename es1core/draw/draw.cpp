// The draw entries and their validation.
#include "draw/draw.h"

#include "program/cache.h"

namespace k17::es1 {
namespace {

PrimitiveClass class_of(GLenum mode) {
    if (mode == GL_POINTS) return PrimitiveClass::Points;
    return is_one_of(mode, GL_LINES, GL_LINE_LOOP, GL_LINE_STRIP) ? PrimitiveClass::Lines
                                                                  : PrimitiveClass::Triangles;
}

}  // namespace

bool es1_validate_draw(es1_context& ctx) {
    const TransformBits& transform = ctx.key.transform_bits;
    if (transform.palette && !(ctx.arrays.matrix_index.enabled && ctx.arrays.weight.enabled))
        return false;

    es1_update_state_key(ctx);
    es1_select_program(ctx);
    if (!ctx.current_entry) return false;

    es1_program_entry& entry = *ctx.current_entry;
    es1_setup_vertex_arrays(ctx, entry);
    if (!ctx.bypass.fed_program && entry.sent == ctx.changes.now()) return true;
    es1_upload_misc_uniforms(ctx, entry);
    es1_upload_matrices(ctx, entry);
    if (transform.palette) es1_setup_palette_arrays(ctx, entry);
    if (transform.lighting) es1_upload_lights(ctx, entry);
    entry.sent = ctx.changes.now();
    return true;
}

// While es2core's entries return at once, what they were sent is lost.
void es1_end_draw(es1_context& ctx) {
    if (ctx.settings->flags0.has(PanelFlag0::InfiniteFastDriver)) forget_sent_state(ctx);
}

K17_API void yglDrvAPI_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    const DrawScope scope(*ctx, class_of(mode));
    if (es1_validate_draw(*ctx)) gl2.glDrawArrays(mode, first, count);
    es1_end_draw(*ctx);
}

K17_API void yglDrvAPI_glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                      const void* indices) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    const DrawScope scope(*ctx, class_of(mode));
    if (es1_validate_draw(*ctx)) gl2.glDrawElements(mode, count, type, indices);
    es1_end_draw(*ctx);
}

}  // namespace k17::es1
