// From the values at a primitive's vertices to planes over the window.
#pragma once

#include <algorithm>

#include "fragment/interpolation.h"
#include "geometry/window.h"

namespace k17::gpu {

// In square subpixels; positive when the corners turn from the x axis towards the y axis.
inline std::int64_t doubled_area(WindowPoint a, WindowPoint b, WindowPoint c) {
    return std::int64_t{b.x - a.x} * (c.y - a.y) - std::int64_t{c.x - a.x} * (b.y - a.y);
}

inline Plane plane_through(WindowPoint point, double value, double per_x, double per_y) {
    return {value - (per_x * point.x + per_y * point.y) / kSubpixels, per_x, per_y};
}

// `share_b` and `share_c` say how much of `b` and `c` there is at each place in the window.
inline PrimitivePlanes mix_planes(const WindowVertex& a, const WindowVertex& b,
                                  const WindowVertex& c, const Plane& share_b,
                                  const Plane& share_c) {
    const auto mix = [&](auto value_of) {
        const double base = value_of(a);
        const double to_b = value_of(b) - base;
        const double to_c = value_of(c) - base;
        return Plane{base + to_b * share_b.at_origin + to_c * share_c.at_origin,
                     to_b * share_b.per_x + to_c * share_c.per_x,
                     to_b * share_b.per_y + to_c * share_c.per_y};
    };
    return {mix([](const WindowVertex& v) { return v.depth; }),
            mix([](const WindowVertex& v) { return v.inverse_w; }),
            mix([](const WindowVertex& v) { return v.weight1 * v.inverse_w; }),
            mix([](const WindowVertex& v) { return v.weight2 * v.inverse_w; })};
}

// The triangle must have an area.
inline PrimitivePlanes triangle_planes(const WindowVertex& a, const WindowVertex& b,
                                       const WindowVertex& c) {
    const double scale = kSubpixels / static_cast<double>(doubled_area(a.at, b.at, c.at));
    return mix_planes(a, b, c,
                      plane_through(a.at, 0, (c.at.y - a.at.y) * scale, (a.at.x - c.at.x) * scale),
                      plane_through(a.at, 0, (a.at.y - b.at.y) * scale, (b.at.x - a.at.x) * scale));
}

}  // namespace k17::gpu
