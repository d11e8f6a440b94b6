// Tiled rendering: the run of draws that the application confines to one region of the target.
#pragma once

#include "core/context.h"

namespace k17::es2 {

inline constexpr GLbitfield kAllBufferBits =
    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

// Ends the run, keeping the contents of the buffers in the mask.
void end_tiling(es2_context& ctx, GLbitfield preserve_mask);

}  // namespace k17::es2
