// The surfaces that a context draws into.
#pragma once

#include "gpu/render_state.h"
#include "surface.h"

namespace k17::drawmill {

class Targets {
public:
    // The old targets are not touched: a client may have freed their memory by now.
    void set(SurfaceView color, SurfaceView depth_stencil, SurfaceView multisample);
    // Goes on in another colour buffer of the same size and format.
    void replace_color(SurfaceView color);
    void forget(const dw_surface* surface);

    bool draws_into(const gpu::Image& color) const {
        return !color.empty() && color_.image().data == color.data;
    }
    // Of the colour target, or without one of the depth target.
    gpu::Rect bounds() const;

    // For a draw or a clear, with rows as they lie in memory.
    gpu::Framebuffer begin_drawing();
    void resolve();

private:
    SurfaceView color_;
    SurfaceView depth_stencil_;
    SurfaceView multisample_;
    bool unresolved_ = false;
};

}  // namespace k17::drawmill
