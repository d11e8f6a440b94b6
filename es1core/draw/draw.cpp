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

    const ProgramLocations& at = ctx.current_entry->locations;
    es1_upload_misc_uniforms(ctx, at);
    es1_upload_matrices(ctx, at);
    es1_setup_vertex_arrays(ctx, at);
    if (transform.palette) es1_setup_palette_arrays(ctx, at);
    if (transform.lighting) es1_upload_lights(ctx, at);
    return true;
}

K17_API void yglDrvAPI_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    const DrawScope scope(*ctx, class_of(mode));
    if (es1_validate_draw(*ctx)) gl2.glDrawArrays(mode, first, count);
}

K17_API void yglDrvAPI_glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                      const void* indices) {
    es1_context* ctx = entry_context();
    if (!ctx) return;
    const DrawScope scope(*ctx, class_of(mode));
    if (es1_validate_draw(*ctx)) gl2.glDrawElements(mode, count, type, indices);
}

}  // namespace k17::es1
