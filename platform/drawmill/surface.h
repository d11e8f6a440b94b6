// From a surface, drawmill's own or a client's record, to the pixels it stands for.
#pragma once

#include "drawmill.h"
#include "memory.h"

namespace k17::drawmill {

// Stays safe to use after the surface is freed, except over a client's memory. Over a texture it
// follows the level through every new definition.
struct SurfaceView {
    const dw_surface* surface = nullptr;  // only to be compared
    Pixels pixels;
    std::shared_ptr<const Pixels> texture_level;  // takes the place of `pixels`
    int slice = 0;

    // Empty when there is nothing to draw into or read.
    gpu::Image image() const;
};

// A multisampled record has a slice for each sample. A colour buffer's record carries the sample
// count too, but its memory holds the resolved picture.
enum class Samples { Resolved, All };

// Empty for null, for a surface without memory, and for a record that does not fit its memory.
SurfaceView view_of(const dw_surface* surface, Samples samples = Samples::Resolved);

}  // namespace k17::drawmill
