// Turns shaded vertices into outlines and planes for the rasteriser: clips, culls and offsets them.
#pragma once

#include "fragment/fragment_stage.h"
#include "geometry/clipper.h"

namespace k17::gpu {

class PrimitiveSetup {
public:
    PrimitiveSetup(const RenderState& state, const VertexTraits& traits,
                   const VertexBatch& vertices, FragmentStage& stage, Statistics& statistics);

    void draw(Topology topology, const Corners& corners);

private:
    using Triangle = std::array<ClipVertex, kCorners>;

    void draw_point(const ClipVertex& point, int lane);
    void draw_line(ClipVertex from, ClipVertex to);
    void draw_triangle(const Triangle& triangle, const Corners& corners);
    void draw_rectangle(const Triangle& triangle);
    void fill_triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c);

    const RasterState& state_;
    const VertexTraits& traits_;
    const VertexBatch& vertices_;
    FragmentStage& stage_;
    Statistics& statistics_;
    Clipper clipper_;
    Rect viewport_bounds_;
};

}  // namespace k17::gpu
