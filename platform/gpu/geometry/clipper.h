// Takes positions from clip space to the window, cutting away what must not be drawn.
//
// Varyings are not clipped. Each vertex carries the weights that make it from the primitive's
// original vertices, and those are interpolated down to the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "geometry/window.h"
#include "gpu/render_state.h"

namespace k17::gpu {

// x / w and y / w are window coordinates; z is still the clip-space value.
struct ClipVertex {
    double x;
    double y;
    double z;
    double w;
    double weight1;  // of the primitive's second vertex
    double weight2;  // of its third
};

enum class ClipResult { Inside, Cut, Outside };

class Clipper {
public:
    static constexpr int kPlanes = 6;

    // A triangle gains at most one corner for each plane.
    struct Polygon {
        std::array<ClipVertex, 3 + kPlanes> corners;
        int count;
    };

    explicit Clipper(const TransformState& state);

    // Nothing for a position with a NaN or an infinity. `corner` says which weight is 1.
    std::optional<ClipVertex> admit(const std::array<float, 4>& position, int corner) const;

    bool contains(const ClipVertex& point) const;
    ClipResult clip_line(ClipVertex& from, ClipVertex& to) const;
    // Left and right, above and below, this cuts only far outside any image: the rasteriser keeps
    // triangles within triangle_bounds() more cheaply and exactly.
    ClipResult clip_polygon(Polygon& polygon) const;
    Rect triangle_bounds() const;

    // `vertex` must have a positive w.
    WindowVertex project(const ClipVertex& vertex) const;

private:
    struct Box {
        double x0, x1, y0, y1;
    };

    // Negative outside.
    double distance(const ClipVertex& vertex, const Box& box, int plane) const;
    unsigned planes_failed(const ClipVertex& vertex, const Box& box) const;
    void cut(Polygon& polygon, int plane) const;
    std::int32_t snap(double coordinate) const;

    static const Box kGuardBand;

    const TransformState& state_;
    bool clips_volume_;
    std::array<double, 3> scale_{1, 1, 1};
    std::array<double, 3> offset_{};
    Box view_;
};

}  // namespace k17::gpu
