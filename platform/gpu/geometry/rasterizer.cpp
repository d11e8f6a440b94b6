// Scan conversion in exact integer arithmetic: a span for each row of samples, merged into quads.
#include "geometry/rasterizer.h"

#include <algorithm>
#include <climits>

#include "gpu/bypass.h"

namespace k17::gpu {
namespace {

// Pixels `begin` to `end` - 1 of a row.
struct Span {
    int begin = INT_MAX;
    int end = INT_MIN;

    bool contains(int x) const { return x >= begin && x < end; }
};

// `divisor` is positive.
int divide_rounding_up(std::int64_t dividend, std::int64_t divisor) {
    return static_cast<int>(dividend / divisor + (dividend % divisor > 0));
}

class Edges {
public:
    explicit Edges(std::span<const WindowPoint> outline) {
        WindowPoint previous = outline.back();
        for (const WindowPoint corner : outline) {
            // Stored by rising y, so that both neighbours of an edge do the same arithmetic on it.
            if (previous.y != corner.y) {
                edges_[count_++] =
                    previous.y < corner.y ? Edge{previous, corner} : Edge{corner, previous};
            }
            previous = corner;
        }
    }

    // The pixels of row `y` whose sample at `point` is covered.
    Span span(int y, WindowPoint point, const Rect& bounds) const {
        if (y < bounds.y0 || y >= bounds.y1) return {};
        const std::int32_t sample_y = y * kSubpixels + point.y;
        Span crossed;
        for (const auto& [low, high] : std::span(edges_.data(), count_)) {
            if (sample_y < low.y || sample_y >= high.y) continue;
            const std::int64_t rise = high.y - low.y;
            const std::int64_t run = high.x - low.x;
            const int first_pixel_beyond = divide_rounding_up(
                (low.x - point.x) * rise + (sample_y - low.y) * run, rise * kSubpixels);
            crossed = {std::min(crossed.begin, first_pixel_beyond),
                       std::max(crossed.end, first_pixel_beyond)};
        }
        const Span visible{std::max(crossed.begin, bounds.x0), std::min(crossed.end, bounds.x1)};
        return visible.begin < visible.end ? visible : Span{};
    }

private:
    struct Edge {
        WindowPoint low;
        WindowPoint high;
    };

    std::array<Edge, 4> edges_;
    int count_ = 0;
};

Rect bounding_pixels(std::span<const WindowPoint> outline) {
    Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const WindowPoint corner : outline) {
        const int x = corner.x >> kSubpixelBits;
        const int y = corner.y >> kSubpixelBits;
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1),
               std::max(box.y1, y + 1)};
    }
    return box;
}

// `spans` holds the quads' two rows for each sample in turn, which is also the order of Coverage.
Coverage quad_coverage(std::span<const Span> spans, int x) {
    Coverage coverage = 0;
    for (std::size_t row = 0; row < spans.size(); ++row) {
        coverage |= (spans[row].contains(x) | spans[row].contains(x + 1) << 1) << (2 * row);
    }
    return coverage;
}

}  // namespace

void rasterize(std::span<const WindowPoint> outline, const Rect& bounds,
               const PrimitivePlanes& planes, FragmentStage& stage) {
    const Rect area = bounds & bounding_pixels(outline);
    if (area.empty()) return;
    stage.begin_planes(planes);
    const Edges edges(outline);
    const std::span<const WindowPoint> points = stage.coverage_points();
    const Coverage everything = first_samples(static_cast<int>(points.size()));
    std::array<Span, 2 * kMaxSamples> storage;
    const std::span<Span> spans(storage.data(), 2 * points.size());
    const bool hands_over_rows = !::gpu::bypass().quad_rows;

    for (int y = area.y0 & ~1; y < area.y1; y += 2) {
        Span any;
        Span all{INT_MIN, INT_MAX};
        for (int row = 0; row < std::ssize(spans); ++row) {
            const Span span = spans[row] = edges.span(y + row % 2, points[row / 2], area);
            any = {std::min(any.begin, span.begin), std::max(any.end, span.end)};
            all = {std::max(all.begin, span.begin), std::min(all.end, span.end)};
        }
        for (int x = any.begin & ~1; x < any.end; x += 2) {
            if (hands_over_rows && x >= all.begin && x + 1 < all.end) {
                // The quads from here up to the first whose right pixels reach all.end are whole.
                const int end = all.end & ~1;
                stage.add_row(planes, x, end, y, everything);
                x = end - 2;
                continue;
            }
            const Coverage coverage = quad_coverage(spans, x);
            if (coverage != 0) stage.add_quad(planes, x, y, coverage);
        }
    }
}

}  // namespace k17::gpu
