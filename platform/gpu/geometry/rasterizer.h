// Finds the samples that a convex outline covers. Triangles, lines and points all come down to one.
#pragma once

#include <span>

#include "fragment/fragment_stage.h"

namespace k17::gpu {

// The outline has three or four corners, in either order. A sample exactly on it is covered on the
// side of the lower x, or of the lower y where the edge is level; so outlines that share an edge
// cover each sample along it exactly once. `bounds` must lie within the stage's.
void rasterize(std::span<const WindowPoint> outline, const Rect& bounds,
               const PrimitivePlanes& planes, FragmentStage& stage);

}  // namespace k17::gpu
