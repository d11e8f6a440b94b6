// Tiled rendering, in which the application confines a run of draws to one region of the target.
#include "state/tiling.h"

namespace k17::es2 {
namespace {

bool preserves_color(GLbitfield mask) { return mask & GL_COLOR_BUFFER_BIT; }

bool preserves_depth_stencil(GLbitfield mask) {
    return mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

GLenum es2_tile_entry(int32_t result) {
    switch (result) {
    case DW_TILE_OK:
        return GL_NO_ERROR;
    case DW_TILE_INVALID_VALUE:
        return GL_INVALID_VALUE;
    case DW_TILE_OUT_OF_MEMORY:
        return GL_OUT_OF_MEMORY;
    default:
        return GL_INVALID_OPERATION;
    }
}

}  // namespace

void end_tiling(es2_context& ctx, GLbitfield preserve_mask) {
    dw_context_endtiling(ctx.backend, preserves_color(preserve_mask),
                         preserves_depth_stencil(preserve_mask), preserve_mask);
    ctx.tiling = false;
}

K17_API void ygl2DrvAPI_glActivateTileTVX(GLint x, GLint y, GLsizei width, GLsizei height,
                                          GLbitfield preserveMask) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (ctx->write_only) return es2_set_error(GL_INVALID_OPERATION);
    if (preserveMask & ~kAllBufferBits) return es2_set_error(GL_INVALID_VALUE);
    const int32_t result =
        dw_context_activatetile(ctx->backend, x, y, width, height, preserves_color(preserveMask),
                                preserves_depth_stencil(preserveMask));
    if (const GLenum error = es2_tile_entry(result)) return es2_set_error(error);
    ctx->tiling = true;
}

K17_API void ygl2DrvAPI_glEndTilingTVX(GLbitfield preserveMask) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (!ctx->tiling) return es2_set_error(GL_INVALID_OPERATION);
    if (preserveMask & ~kAllBufferBits) return es2_set_error(GL_INVALID_VALUE);
    end_tiling(*ctx, preserveMask);
}

}  // namespace k17::es2
