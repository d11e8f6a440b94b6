// Walks a path's segments and cuts its curves into edges.
#include <numbers>

#include "outline.h"

namespace k17::vg {
namespace {

constexpr int kCoordinateCounts[] = {0, 2, 2, 1, 1, 4, 6,
                                     2, 4, 5, 5, 5, 5};  // by VGPathSegment / 2
constexpr double kMostPieces = 256;
constexpr double kPi = std::numbers::pi;

class Flattener {
public:
    explicit Flattener(const Matrix& matrix) : matrix_(matrix) {}

    void add(VGubyte command, const float* values) {
        const Point origin = command & VG_RELATIVE ? pen_ : Point();
        const auto point = [&](int index) {
            return origin + Point(values[index], values[index + 1]);
        };
        const Point mirrored = 2.0 * pen_ - control_;
        switch (const int segment = command & ~VG_RELATIVE) {
        case VG_CLOSE_PATH:
            return line(start_);
        case VG_MOVE_TO:
            line(start_);
            start_ = pen_ = control_ = point(0);
            return;
        case VG_LINE_TO:
            return line(point(0));
        case VG_HLINE_TO:
            return line({origin.real() + values[0], pen_.imag()});
        case VG_VLINE_TO:
            return line({pen_.real(), origin.imag() + values[0]});
        case VG_QUAD_TO:
            return quadratic(point(0), point(2));
        case VG_SQUAD_TO:
            return quadratic(mirrored, point(0));
        case VG_CUBIC_TO:
            return cubic(point(0), point(2), point(4));
        case VG_SCUBIC_TO:
            return cubic(mirrored, point(0), point(2));
        default:
            return arc(std::abs(values[0]), std::abs(values[1]), values[2], point(3),
                       segment == VG_SCCWARC_TO || segment == VG_LCCWARC_TO,
                       segment >= VG_LCCWARC_TO);
        }
    }

    std::vector<Edge> finish() {
        line(start_);
        return std::move(edges_);
    }

private:
    Point on_surface(Point p) const {
        return {matrix_[0] * p.real() + matrix_[3] * p.imag() + matrix_[6],
                matrix_[1] * p.real() + matrix_[4] * p.imag() + matrix_[7]};
    }

    void line(Point to) {
        edges_.push_back({on_surface(pen_), on_surface(to)});
        pen_ = control_ = to;
    }

    // The error of a chord falls with the square of the number of pieces.
    void curve(double extent, Point to, auto point_at) {
        const double scale = std::abs(on_surface(1.0) - on_surface(0.0)) +
                             std::abs(on_surface({0, 1}) - on_surface(0.0));
        const double pieces = std::ceil(std::fmin(2 * std::sqrt(extent * scale), kMostPieces));
        for (int i = 1; i < pieces; ++i) line(point_at(i / pieces));
        line(to);
    }

    void cubic(Point first, Point second, Point to) {
        const Point from = pen_;
        curve(std::abs(first - from) + std::abs(second - first) + std::abs(to - second), to,
              [&](double t) {
                  const double u = 1 - t;
                  return u * u * u * from + 3 * u * u * t * first + 3 * u * t * t * second +
                         t * t * t * to;
              });
        control_ = second;
    }

    void quadratic(Point control, Point to) {
        cubic((pen_ + 2.0 * control) / 3.0, (to + 2.0 * control) / 3.0, to);
        control_ = control;
    }

    // Worked out on the circle that the ellipse is a stretched and turned copy of.
    void arc(double horizontal, double vertical, double degrees, Point to, bool counterclockwise,
             bool large) {
        if (horizontal == 0 || vertical == 0 || to == pen_) return line(to);
        const Point turn = std::polar(1.0, degrees * kPi / 180);
        const Point upright = (to - pen_) / turn;
        const Point chord(upright.real() / horizontal, upright.imag() / vertical);
        // Radii that cannot span the chord grow until they do.
        const double half = std::abs(chord) / 2;
        const double radius = std::max(half, 1.0);
        const double rise =
            std::sqrt(radius * radius - half * half) * (counterclockwise != large ? 1 : -1);
        const Point centre = chord * Point(0.5, rise / (2 * half));
        const double small_sweep = 2 * std::asin(half / radius);
        const double sweep =
            (large ? 2 * kPi - small_sweep : small_sweep) * (counterclockwise ? 1 : -1);
        const Point from = pen_;
        curve(std::abs(sweep) * radius * std::max(horizontal, vertical), to, [&](double t) {
            const Point p = centre - centre * std::polar(1.0, sweep * t);
            return from + turn * Point(p.real() * horizontal, p.imag() * vertical);
        });
    }

    const Matrix& matrix_;
    Point start_, pen_, control_;
    std::vector<Edge> edges_;
};

}  // namespace

int coordinate_count(VGubyte command) {
    return command / 2 < std::ssize(kCoordinateCounts) ? kCoordinateCounts[command / 2] : -1;
}

std::vector<Edge> flatten(const Path& path, const Matrix& to_surface) {
    Flattener flattener(to_surface);
    const float* values = path.coordinates.data();
    for (const VGubyte command : path.segments) {
        flattener.add(command, values);
        values += coordinate_count(command);
    }
    return flattener.finish();
}

}  // namespace k17::vg
