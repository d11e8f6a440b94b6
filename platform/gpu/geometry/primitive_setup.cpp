// The shapes of points, triangles and rectangles, and how values vary across them.
#include "geometry/primitive_setup.h"

#include <algorithm>
#include <cmath>

#include "geometry/lines.h"
#include "geometry/planes.h"
#include "geometry/rasterizer.h"

namespace k17::gpu {
namespace {

// NaN becomes 1.
float limit_size(float size, float largest) { return size > 1 ? std::min(size, largest) : 1; }

std::array<WindowPoint, 4> box_outline(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                       std::int32_t y1) {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

}  // namespace

PrimitiveSetup::PrimitiveSetup(const RenderState& state, const VertexTraits& traits,
                               const VertexBatch& vertices, FragmentStage& stage,
                               Statistics& statistics)
    : state_(state.raster),
      traits_(traits),
      vertices_(vertices),
      stage_(stage),
      statistics_(statistics),
      clipper_(state.transform),
      viewport_bounds_(stage.bounds() & clipper_.viewport_bounds()) {}

void PrimitiveSetup::draw(Topology topology, const Corners& corners) {
    ++statistics_.primitives;
    Triangle triangle;
    for (int corner = 0; corner < kCorners; ++corner) {
        const Vec4Lanes& position = vertices_.position;
        const int lane = corners.lanes[corner];
        const auto vertex = clipper_.admit(
            {position[0][lane], position[1][lane], position[2][lane], position[3][lane]}, corner);
        if (!vertex) {
            ++statistics_.primitives_clipped;
            return;
        }
        triangle[corner] = *vertex;
    }

    switch (topology) {
    case Topology::Points:
        ++statistics_.points;
        stage_.begin_primitive(vertices_, corners, true);
        return draw_point(triangle[0], corners.lanes[0]);
    case Topology::Lines:
    case Topology::LineLoop:
    case Topology::LineStrip:
        ++statistics_.lines;
        stage_.begin_primitive(vertices_, corners, true);
        return draw_line(triangle[0], triangle[1]);
    case Topology::Rectangles:
        stage_.begin_primitive(vertices_, corners, true);
        return draw_rectangle(triangle);
    default:
        ++statistics_.triangles;
        return draw_triangle(triangle, corners);
    }
}

void PrimitiveSetup::draw_point(const ClipVertex& point, int lane) {
    if (!clipper_.contains(point)) {
        ++statistics_.primitives_clipped;
        return;
    }
    const WindowVertex center = clipper_.project(point);
    const double size = limit_size(
        traits_.writes_point_size ? vertices_.point_size[lane] : state_.point_size, kMaxPointSize);
    const auto reach = static_cast<std::int32_t>(std::lrint(size * kSubpixels / 2));

    PrimitivePlanes planes = mix_planes(center, center, center, {}, {});
    planes.sprite_s = plane_through(center.at, 0.5, 1 / size, 0);
    planes.sprite_t = plane_through(center.at, 0.5, 0, -1 / size);
    const auto [x, y] = center.at;
    rasterize(box_outline(x - reach, y - reach, x + reach, y + reach), viewport_bounds_, planes,
              stage_);
}

void PrimitiveSetup::draw_line(ClipVertex from, ClipVertex to) {
    const ClipResult result = clipper_.clip_line(from, to);
    if (result != ClipResult::Inside) ++statistics_.primitives_clipped;
    if (result == ClipResult::Outside) return;

    const WindowVertex start = clipper_.project(from);
    const WindowVertex end = clipper_.project(to);
    const float width = limit_size(state_.line_width, kMaxLineWidth);
    const LineShape shape = stage_.coverage_points().size() > 1
                                ? rectangular_line(start.at, end.at, width)
                                : aliased_line(start.at, end.at, width, state_.last_pixel);
    PrimitivePlanes planes = mix_planes(start, end, start, shape.along, {});
    planes.sprite_s = shape.along;
    planes.sprite_t = shape.across;
    rasterize(shape.outline, viewport_bounds_, planes, stage_);
}

void PrimitiveSetup::draw_triangle(const Triangle& triangle, const Corners& corners) {
    Clipper::Polygon polygon;
    polygon.count = kCorners;
    std::copy(triangle.begin(), triangle.end(), polygon.corners.begin());
    const ClipResult result = clipper_.clip_polygon(polygon);
    if (result != ClipResult::Inside) ++statistics_.primitives_clipped;
    if (result == ClipResult::Outside) return;

    std::array<WindowVertex, std::tuple_size_v<decltype(polygon.corners)>> fan;
    std::int64_t area = 0;
    for (int i = 0; i < polygon.count; ++i) {
        fan[i] = clipper_.project(polygon.corners[i]);
        if (i >= 2) area += doubled_area(fan[0].at, fan[i - 1].at, fan[i].at);
    }
    const bool front = (area > 0) == state_.front_is_positive;
    if (area == 0 || state_.cull[front]) {
        ++statistics_.primitives_culled;
        return;
    }

    stage_.begin_primitive(vertices_, corners, front);
    switch (state_.fill[front]) {
    case Fill::Points:
        for (int i = 0; i < kCorners; ++i) draw_point(triangle[i], corners.lanes[i]);
        break;
    case Fill::Lines:
        for (int i = 0; i < kCorners; ++i) draw_line(triangle[i], triangle[(i + 1) % kCorners]);
        break;
    case Fill::Solid:
        for (int i = 2; i < polygon.count; ++i) {
            // Snapping can turn a sliver of a clipped polygon over, onto its neighbours.
            const std::int64_t part = doubled_area(fan[0].at, fan[i - 1].at, fan[i].at);
            if (area > 0 ? part > 0 : part < 0) fill_triangle(fan[0], fan[i - 1], fan[i]);
        }
        break;
    }
}

void PrimitiveSetup::fill_triangle(const WindowVertex& a, const WindowVertex& b,
                                   const WindowVertex& c) {
    PrimitivePlanes planes = triangle_planes(a, b, c);
    const double slope = std::max(std::fabs(planes.depth.per_x), std::fabs(planes.depth.per_y));
    planes.depth.at_origin +=
        slope * state_.offset_factor + stage_.depth_step() * state_.offset_units;
    rasterize(std::array{a.at, b.at, c.at}, viewport_bounds_, planes, stage_);
}

void PrimitiveSetup::draw_rectangle(const Triangle& triangle) {
    if (triangle[0].w <= 0 || triangle[1].w <= 0 || triangle[2].w <= 0) return;
    const WindowVertex a = clipper_.project(triangle[0]);
    const WindowVertex b = clipper_.project(triangle[1]);
    const WindowVertex c = clipper_.project(triangle[2]);
    if (doubled_area(a.at, b.at, c.at) == 0) return;
    const auto [x0, x1] = std::minmax({a.at.x, b.at.x, c.at.x});
    const auto [y0, y1] = std::minmax({a.at.y, b.at.y, c.at.y});
    rasterize(box_outline(x0, y0, x1, y1), stage_.bounds(), triangle_planes(a, b, c), stage_);
}

}  // namespace k17::gpu
