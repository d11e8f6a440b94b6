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

    // Left and right, above and below, these cut only far outside any image: the rasteriser keeps
    // fragments within viewport_bounds() more cheaply and exactly. So wide points and lines that
    // reach into the viewport from outside still draw there, and none spills out of it.
    bool contains(const ClipVertex& point) const;
    ClipResult clip_line(ClipVertex& from, ClipVertex& to) const;
    ClipResult clip_polygon(Polygon& polygon) const;
    Rect viewport_bounds() const;

    // `vertex` must have a positive w.
    WindowVertex project(const ClipVertex& vertex) const;

private:
    // Negative outside: beyond the guard band, or before the near or past the far plane.
    double distance(const ClipVertex& vertex, int plane) const;
    unsigned planes_failed(const ClipVertex& vertex) const;
    void cut(Polygon& polygon, int plane) const;
    std::int32_t snap(double coordinate) const;

    const TransformState& state_;
    bool clips_volume_;
    bool cuts_every_plane_;  // even those that no corner lies beyond
    std::array<double, 3> scale_{1, 1, 1};
    std::array<double, 3> offset_{};
};

}  // namespace k17::gpu
