// glHint. The hints are only recorded, save that GL_FASTEST texture compression lets the textures
// made from then on be stored compressed.
#include "core/context.h"

namespace k17::es2 {

K17_API void ygl2DrvAPI_glHint(GLenum target, GLenum mode) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    if (mode < GL_DONT_CARE || mode > GL_NICEST) return es2_set_error(GL_INVALID_ENUM);
    switch (target) {
    case GL_GENERATE_MIPMAP_HINT:
        ctx->hints.generate_mipmap = mode;
        break;
    case GL_TEXTURE_COMPRESSION_HINT:
        ctx->hints.texture_compression = mode;
        break;
    case GL_FRAGMENT_SHADER_DERIVATIVE_HINT_OES:
        ctx->hints.shader_derivative = mode;
        break;
    default:
        es2_set_error(GL_INVALID_ENUM);
    }
}

}  // namespace k17::es2
