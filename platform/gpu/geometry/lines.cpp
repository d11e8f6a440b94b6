// An aliased line is drawn as the parallelogram that covers just the pixels it should light.
#include "geometry/lines.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "geometry/planes.h"

namespace k17::gpu {
namespace {

constexpr int kHalfPixel = kSubpixels / 2;

std::int32_t nearest(double value) { return static_cast<std::int32_t>(std::lrint(value)); }

WindowPoint transposed(WindowPoint point) { return {point.y, point.x}; }

Plane progress(WindowPoint start, WindowPoint end) {
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double squared_length = dx * dx + dy * dy;
    if (squared_length == 0) return {};
    return plane_through(start, 0, dx * kSubpixels / squared_length,
                         dy * kSubpixels / squared_length);
}

// The diamond-exit rule: a pixel is lit when the line leaves the diamond inscribed in it. So an end
// inside a diamond counts as lying at its centre. Gives the first column at or beyond the point in
// the direction `step`.
int first_column_from(WindowPoint point, int step) {
    const int column = point.x >> kSubpixelBits;
    const int from_center_x = (point.x & (kSubpixels - 1)) - kHalfPixel;
    const int from_center_y = (point.y & (kSubpixels - 1)) - kHalfPixel;
    const bool in_diamond = std::abs(from_center_x) + std::abs(from_center_y) < kHalfPixel;
    return in_diamond || from_center_x * step <= 0 ? column : column + step;
}

LineShape mostly_horizontal_line(WindowPoint start, WindowPoint end, int width, bool last_pixel) {
    const int step = end.x >= start.x ? 1 : -1;
    const int first = first_column_from(start, step);
    const int beyond_last =
        last_pixel ? (end.x >> kSubpixelBits) + step : first_column_from(end, step);
    if ((beyond_last - first) * step <= 0) return {};

    const double slope =
        end.x == start.x ? 0 : static_cast<double>(end.y - start.y) / (end.x - start.x);
    const std::int32_t x0 = (step > 0 ? first : beyond_last + 1) * kSubpixels;
    const std::int32_t x1 = (step > 0 ? beyond_last : first + 1) * kSubpixels;
    const std::int32_t y0 = start.y + nearest((x0 - start.x) * slope);
    const std::int32_t y1 = start.y + nearest((x1 - start.x) * slope);
    const std::int32_t reach = width * kHalfPixel;
    return {.outline = {{{x0, y0 - reach}, {x1, y1 - reach}, {x1, y1 + reach}, {x0, y0 + reach}}},
            .across = plane_through(start, 0.5, -slope / width, 1.0 / width)};
}

}  // namespace

LineShape aliased_line(WindowPoint start, WindowPoint end, float width, bool last_pixel) {
    const int whole_width = static_cast<int>(width + 0.5f);
    LineShape shape;
    if (std::abs(end.x - start.x) >= std::abs(end.y - start.y)) {
        shape = mostly_horizontal_line(start, end, whole_width, last_pixel);
    } else {
        shape = mostly_horizontal_line(transposed(start), transposed(end), whole_width, last_pixel);
        for (WindowPoint& corner : shape.outline) corner = transposed(corner);
        std::swap(shape.across.per_x, shape.across.per_y);
    }
    shape.along = progress(start, end);
    return shape;
}

LineShape rectangular_line(WindowPoint start, WindowPoint end, float width) {
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    if (length == 0) return {};
    const double normal_x = (start.y - end.y) / length;
    const double normal_y = (end.x - start.x) / length;
    const std::int32_t dx = nearest(normal_x * width * kHalfPixel);
    const std::int32_t dy = nearest(normal_y * width * kHalfPixel);
    return {.outline = {{{start.x - dx, start.y - dy},
                         {end.x - dx, end.y - dy},
                         {end.x + dx, end.y + dy},
                         {start.x + dx, start.y + dy}}},
            .along = progress(start, end),
            .across = plane_through(start, 0.5, normal_x / width, normal_y / width)};
}

}  // namespace k17::gpu
