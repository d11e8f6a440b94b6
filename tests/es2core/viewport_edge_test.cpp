// Wide points and lines where they cross the viewport's edges: the viewport cuts their fragments,
// not their shapes. The expected pixels follow from the rasterisation rules: a point lights the
// pixels whose centres lie in its square; an x-major line of width w lights, in each column that it
// crosses, w pixels centred on the one whose row holds the line at the column's centre.
#include "fixture.h"

namespace k17::test {
namespace {

constexpr int kSurface = 64;

struct WindowPoint {
    double x, y;
};

struct Viewport {
    int x, y, width, height;

    bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

// The pixels that a draw lit, as rows of '#' and '.', the top row first.
class Picture {
public:
    void light(int x, int y, const Viewport& viewport) {
        if (viewport.contains(x, y)) lit_[y * kSurface + x] = true;
    }
    static Picture of_frame() {
        Picture picture;
        const std::vector<Rgba> pixels = read_pixels(kSurface, kSurface);
        for (int i = 0; i < kSurface * kSurface; ++i) picture.lit_[i] = pixels[i] == kWhite;
        return picture;
    }
    std::string text() const {
        std::string text;
        for (int y = kSurface - 1; y >= 0; --y) {
            for (int x = 0; x < kSurface; ++x) text += lit_[y * kSurface + x] ? '#' : '.';
            text += '\n';
        }
        return text;
    }

private:
    std::array<bool, kSurface * kSurface> lit_{};
};

class ViewportEdges : public testing::Test {
protected:
    ViewportEdges() {
        program_ = use_program(
            "attribute vec4 position; uniform float size;\n"
            "void main() { gl_Position = position; gl_PointSize = size; }",
            "void main() { gl_FragColor = vec4(1.0); }");
        clear_to(kBlack);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}); }

    void set_viewport(const Viewport& viewport) {
        viewport_ = viewport;
        glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }

    // Window coordinates in, clip coordinates out.
    void draw(GLenum mode, const std::vector<WindowPoint>& points) const {
        std::vector<GLfloat> positions;
        for (const auto [x, y] : points) {
            positions.push_back(static_cast<GLfloat>((x - viewport_.x) * 2 / viewport_.width - 1));
            positions.push_back(static_cast<GLfloat>((y - viewport_.y) * 2 / viewport_.height - 1));
        }
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions.data());
        glEnableVertexAttribArray(0);
        glDrawArrays(mode, 0, static_cast<GLsizei>(points.size()));
    }

    void draw_points(float size, const std::vector<WindowPoint>& centres) {
        glUniform1f(glGetUniformLocation(program_, "size"), size);
        draw(GL_POINTS, centres);
        for (const auto [x, y] : centres) {
            for (int py = 0; py < kSurface; ++py) {
                for (int px = 0; px < kSurface; ++px) {
                    if (std::abs(px + 0.5 - x) < size / 2 && std::abs(py + 0.5 - y) < size / 2)
                        expected_.light(px, py, viewport_);
                }
            }
        }
    }

    // Both ends of each segment lie outside the viewport, so only the columns (or rows) that the
    // segment crosses whole matter, and no end rule.
    void draw_lines(GLenum mode, int width, const std::vector<WindowPoint>& points) {
        glLineWidth(static_cast<float>(width));
        draw(mode, points);
        const size_t step = mode == GL_LINES ? 2 : 1;
        const size_t ends = mode == GL_LINE_LOOP ? points.size() : points.size() - 1;
        for (size_t i = 0; i < ends; i += step)
            expect_segment(width, points[i], points[(i + 1) % points.size()]);
    }

    void expect_segment(int width, WindowPoint from, WindowPoint to) {
        const bool x_major = std::abs(to.x - from.x) >= std::abs(to.y - from.y);
        const auto major = [&](WindowPoint p) { return x_major ? p.x : p.y; };
        const auto minor = [&](WindowPoint p) { return x_major ? p.y : p.x; };
        const double slope = (minor(to) - minor(from)) / (major(to) - major(from));
        const auto [low, high] = std::minmax({major(from), major(to)});
        for (int column = static_cast<int>(std::ceil(low)); column + 1 <= high; ++column) {
            const double centre = minor(from) + (column + 0.5 - major(from)) * slope;
            const double fraction = centre - std::floor(centre);
            ASSERT_GT(std::min(fraction, 1 - fraction), 0.05) << "too near a pixel's edge";
            const int row = static_cast<int>(std::floor(centre));
            for (int k = row - (width - 1) / 2; k <= row + width / 2; ++k) {
                if (x_major) {
                    expected_.light(column, k, viewport_);
                } else {
                    expected_.light(k, column, viewport_);
                }
            }
        }
    }

    void expect_frame() const { EXPECT_EQ(Picture::of_frame().text(), expected_.text()); }

    EglSession egl_{{.width = kSurface, .height = kSurface}};
    GLuint program_ = 0;
    Viewport viewport_{0, 0, kSurface, kSurface};
    Picture expected_;
};

TEST_F(ViewportEdges, WidePointCentredBeyondTheEdgeDrawsItsColumnsInside) {
    // The centre lies one pixel past the right edge, level with a row boundary: 3 x 8 pixels.
    draw_points(8, {{kSurface + 1, 32}});
    expect_frame();
    EXPECT_EQ(pixel_at(kSurface - 3, 28), kWhite);
    EXPECT_EQ(pixel_at(kSurface - 4, 28), kBlack);
}

TEST_F(ViewportEdges, PointsAndLinesCrossingAnInnerViewportDrawJustTheirPartsInside) {
    set_viewport({16, 16, 32, 32});
    // On the left edge, past the right one, below the bottom one and on the top right corner.
    draw_points(8, {{16, 30}, {50, 40}, {30, 13}, {47, 47}});
    draw_points(5, {{13.5, 44.5}, {44.5, 50.5}});
    // From outside to outside, across two edges each.
    draw_lines(GL_LINES, 3, {{2.25, 18.875}, {61.5, 28.75}, {23.125, 1.625}, {35.125, 61.625}});
    draw_lines(GL_LINES, 1, {{7, 40.5}, {57.375, 40.5}});
    expect_frame();
}

TEST_F(ViewportEdges, WideStripsAndLoopsReachTheEdgeWithoutAMissingWedge) {
    GLfloat widths[2] = {};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, widths);
    ASSERT_GE(widths[1], 5);
    set_viewport({16, 16, 32, 32});
    // Out through the top, in through the right and out through the bottom; the loop closes
    // through the bottom and the left edge. Every edge is left at a slant.
    const std::vector<WindowPoint> path = {{8.75, 32}, {60.625, 57.625}, {32.375, 0.5}};
    for (const GLenum mode : {GL_LINE_STRIP, GL_LINE_LOOP}) {
        SCOPED_TRACE(mode);
        expected_ = {};
        glClear(GL_COLOR_BUFFER_BIT);
        draw_lines(mode, 5, path);
        expect_frame();
    }
}

}  // namespace
}  // namespace k17::test
