// Fills an outline row by row. Antialiased coverage is exact across a row, and sampled up it.
#include <cmath>

#include "outline.h"

namespace k17::vg {
namespace {

constexpr int kLinesPerRow = 16;

struct Crossing {
    double x;
    int direction;
};

void find_crossings(const std::vector<Edge>& edges, double y, std::vector<Crossing>& crossings) {
    crossings.clear();
    for (const auto& [from, to] : edges) {
        if ((from.imag() <= y) == (to.imag() <= y)) continue;
        const double x =
            from.real() + (to.real() - from.real()) * (y - from.imag()) / (to.imag() - from.imag());
        if (!std::isnan(x)) crossings.push_back({x, to.imag() > from.imag() ? 1 : -1});
    }
    std::ranges::sort(crossings, {}, &Crossing::x);
}

void cover(std::vector<float>& row, double left, double right, double weight) {
    const auto width = static_cast<double>(row.size());
    left = std::clamp(left, 0.0, width);
    right = std::clamp(right, 0.0, width);
    for (int x = static_cast<int>(left); x < right; ++x) {
        row[x] += static_cast<float>((std::min<double>(right, x + 1) - std::max<double>(left, x)) *
                                     weight);
    }
}

// Mixes premultiplied colours, in the colour space of the surface.
uint32_t blend(const PixelFormat& format, uint32_t pixel, const Color& paint, float coverage,
               bool over) {
    Color result = decode(format, pixel);
    const float added = paint.rgba[3] * coverage;
    const float kept = result.rgba[3] * (1 - (over ? added : coverage));
    for (int i = 0; i < 3; ++i)
        result.rgba[i] =
            added + kept > 0 ? (paint.rgba[i] * added + result.rgba[i] * kept) / (added + kept) : 0;
    result.rgba[3] = added + kept;
    return encode(format, result);
}

}  // namespace

void fill(Context& context, const std::vector<Edge>& edges, const Color& color) {
    Image& image = context.target();
    const Color paint = color.in_space_of(image.format);
    const bool aliased = context.rendering_quality == VG_RENDERING_QUALITY_NONANTIALIASED;
    const int lines = aliased ? 1 : kLinesPerRow;
    const auto snap = [&](double x) { return aliased ? std::ceil(x - 0.5) : x; };
    std::vector<float> row(image.width);
    std::vector<Edge> row_edges;
    std::vector<Crossing> crossings;
    for (int y = 0; y < image.height; ++y) {
        row_edges.clear();
        std::ranges::copy_if(edges, std::back_inserter(row_edges), [y](const Edge& edge) {
            return std::max(edge.from.imag(), edge.to.imag()) > y &&
                   std::min(edge.from.imag(), edge.to.imag()) < y + 1;
        });
        if (row_edges.empty()) continue;
        std::ranges::fill(row, 0.0f);
        for (int line = 0; line < lines; ++line) {
            find_crossings(row_edges, y + (line + 0.5) / lines, crossings);
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].direction;
                if (context.fill_rule == VG_NON_ZERO ? winding == 0 : winding % 2 == 0) continue;
                cover(row, snap(crossings[i].x), snap(crossings[i + 1].x), 1.0 / lines);
            }
        }
        for (int x = 0; x < image.width; ++x) {
            if (row[x] <= 0 || !context.passes_scissor(x, y)) continue;
            uint32_t& pixel = pixel_at(image, x, y);
            pixel = blend(image.format, pixel, paint, std::min(row[x], 1.0f),
                          context.blend_mode == VG_BLEND_SRC_OVER);
        }
    }
}

}  // namespace k17::vg
