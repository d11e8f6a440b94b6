// Clipping in homogeneous coordinates. Doubles keep the products of any finite floats finite.
#include "geometry/clipper.h"

#include <algorithm>
#include <cmath>

#include "gpu/bypass.h"

namespace k17::gpu {
namespace {

constexpr double kGuardDistance = 2 * kMaxImageSize;

enum ClipPlane { kNear, kFar, kLeft, kRight, kLow, kHigh };

// Always from the inner end, so that two triangles cut their shared edge at the very same point.
ClipVertex intersect(const ClipVertex& in, double in_distance, const ClipVertex& out,
                     double out_distance) {
    const double t = in_distance / (in_distance - out_distance);
    const auto mix = [&](double ClipVertex::*member) {
        return in.*member + (out.*member - in.*member) * t;
    };
    return {mix(&ClipVertex::x), mix(&ClipVertex::y),       mix(&ClipVertex::z),
            mix(&ClipVertex::w), mix(&ClipVertex::weight1), mix(&ClipVertex::weight2)};
}

}  // namespace

Clipper::Clipper(const TransformState& state)
    : state_(state),
      clips_volume_(state.clip && state.use_viewport),
      cuts_every_plane_(::gpu::bypass().clip_failed_planes) {
    const Viewport& viewport = state.viewport;
    const double half_width = viewport.width / 2.0;
    const double half_height = viewport.height / 2.0;
    if (state.use_viewport) {
        const double range = double{viewport.far_depth} - viewport.near_depth;
        scale_ = {half_width, viewport.invert_y ? -half_height : half_height,
                  state.clip_z_from_zero ? range : range / 2};
        offset_ = {viewport.x + half_width, viewport.y + half_height,
                   viewport.near_depth + (state.clip_z_from_zero ? 0 : range / 2)};
    }
    if (state.integer_pixel_centers) {
        offset_[0] += 0.5;
        offset_[1] += 0.5;
    }
}

std::optional<ClipVertex> Clipper::admit(const std::array<float, 4>& position, int corner) const {
    double x = position[0];
    double y = position[1];
    double z = position[2];
    double w = position[3];
    if (!std::isfinite(x + y + z + w)) return std::nullopt;
    if (!state_.use_viewport) {
        w = w > 0 ? 1 / w : 1;  // flat drawing often leaves 1 / w at 0
        x *= w;
        y *= w;
        z *= w;
    }
    return ClipVertex{x * scale_[0] + w * offset_[0], y * scale_[1] + w * offset_[1], z, w,
                      corner == 1 ? 1.0 : 0.0,        corner == 2 ? 1.0 : 0.0};
}

inline double Clipper::distance(const ClipVertex& vertex, int plane) const {
    switch (plane) {
    case kNear:
        return !clips_volume_ ? 0 : state_.clip_z_from_zero ? vertex.z : vertex.z + vertex.w;
    case kFar:
        return !clips_volume_ ? 0 : vertex.w - vertex.z;
    case kLeft:
        return vertex.x + kGuardDistance * vertex.w;
    case kRight:
        return kGuardDistance * vertex.w - vertex.x;
    case kLow:
        return vertex.y + kGuardDistance * vertex.w;
    default:
        return kGuardDistance * vertex.w - vertex.y;
    }
}

unsigned Clipper::planes_failed(const ClipVertex& vertex) const {
    unsigned failed = 0;
#pragma GCC unroll 6
    for (int plane = 0; plane < kPlanes; ++plane) failed |= (distance(vertex, plane) < 0) << plane;
    return failed;
}

bool Clipper::contains(const ClipVertex& point) const {
    return point.w > 0 && planes_failed(point) == 0;
}

ClipResult Clipper::clip_line(ClipVertex& from, ClipVertex& to) const {
    ClipResult result = ClipResult::Inside;
    for (int plane = 0; plane < kPlanes; ++plane) {
        const double from_distance = distance(from, plane);
        const double to_distance = distance(to, plane);
        if (from_distance >= 0 && to_distance >= 0) continue;
        if (from_distance < 0 && to_distance < 0) return ClipResult::Outside;
        if (from_distance < 0) {
            from = intersect(to, to_distance, from, from_distance);
        } else {
            to = intersect(from, from_distance, to, to_distance);
        }
        result = ClipResult::Cut;
    }
    return from.w > 0 && to.w > 0 ? result : ClipResult::Outside;
}

void Clipper::cut(Polygon& polygon, int plane) const {
    const Polygon whole = polygon;
    polygon.count = 0;
    // Rounding can bend a polygon enough to cross a plane more than twice.
    const auto keep = [&](const ClipVertex& corner) {
        if (polygon.count < std::ssize(polygon.corners)) polygon.corners[polygon.count++] = corner;
    };
    for (int i = 0; i < whole.count; ++i) {
        const ClipVertex& here = whole.corners[i];
        const ClipVertex& next = whole.corners[(i + 1) % whole.count];
        const double here_distance = distance(here, plane);
        const double next_distance = distance(next, plane);
        if (here_distance >= 0) keep(here);
        if (here_distance > 0 && next_distance < 0) {
            keep(intersect(here, here_distance, next, next_distance));
        } else if (here_distance < 0 && next_distance > 0) {
            keep(intersect(next, next_distance, here, here_distance));
        }
    }
}

ClipResult Clipper::clip_polygon(Polygon& polygon) const {
    unsigned failed_by_any = 0;
    unsigned failed_by_all = ~0u;
    for (int i = 0; i < polygon.count; ++i) {
        const unsigned failed = planes_failed(polygon.corners[i]);
        failed_by_any |= failed;
        failed_by_all &= failed;
    }
    if (failed_by_all) return ClipResult::Outside;
    for (int plane = 0; plane < kPlanes; ++plane) {
        if (cuts_every_plane_ || failed_by_any >> plane & 1) cut(polygon, plane);
    }
    // Opposite planes meet at w = 0, so only a polygon seen edge-on still has a corner there.
    const bool in_front =
        std::all_of(polygon.corners.begin(), polygon.corners.begin() + polygon.count,
                    [](const ClipVertex& corner) { return corner.w > 0; });
    if (polygon.count < 3 || !in_front) return ClipResult::Outside;
    return failed_by_any ? ClipResult::Cut : ClipResult::Inside;
}

Rect Clipper::viewport_bounds() const {
    const Viewport& viewport = state_.viewport;
    return clips_volume_ ? Rect::at(viewport.x, viewport.y, viewport.width, viewport.height)
                         : kEverywhere;
}

std::int32_t Clipper::snap(double coordinate) const {
    // Wider than the guard band, so that only what escaped clipping is moved. NaN goes to the edge.
    constexpr double kLimit = 8 * kGuardDistance;
    const double limited = coordinate > -kLimit ? std::min(coordinate, kLimit) : -kLimit;
    const double subpixels = limited * kSubpixels;
    switch (state_.rounding) {
    case Rounding::Truncate:
        return static_cast<std::int32_t>(std::floor(subpixels));
    case Rounding::Nearest:
        return static_cast<std::int32_t>(std::floor(subpixels + 0.5));
    default:
        return static_cast<std::int32_t>(std::lrint(subpixels));
    }
}

WindowVertex Clipper::project(const ClipVertex& vertex) const {
    return {{snap(vertex.x / vertex.w), snap(vertex.y / vertex.w)},
            vertex.z / vertex.w * scale_[2] + offset_[2],
            1 / vertex.w,
            vertex.weight1,
            vertex.weight2};
}

}  // namespace k17::gpu
