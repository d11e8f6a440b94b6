// What varies across a primitive, and its values in each quad.
#pragma once

#include <array>
#include <span>

#include "gpu/program.h"
#include "gpu/render_state.h"
#include "quad.h"

namespace k17::gpu {

// A value that is linear in window coordinates, which count pixels.
struct Plane {
    double at_origin = 0;
    double per_x = 0;
    double per_y = 0;

    double at(double x, double y) const { return at_origin + per_x * x + per_y * y; }

    // How far the other pixel centres of a quad lie from the first, as in_quad() adds them.
    Float4 quad_steps() const {
        const auto dx = static_cast<float>(per_x);
        const auto dy = static_cast<float>(per_y);
        return Float4{0, dx, dy, dx + dy};
    }

    // At the pixel centres of the quad whose first pixel is (x, y). `steps` are quad_steps().
    Float4 in_quad(int x, int y, Float4 steps) const {
        return static_cast<float>(at(x + 0.5, y + 0.5)) + steps;
    }
    Float4 in_quad(int x, int y) const { return in_quad(x, y, quad_steps()); }

    bool is_constant(double value) const { return at_origin == value && per_x == 0 && per_y == 0; }
};

struct PrimitivePlanes {
    Plane depth;
    Plane inverse_w;
    Plane weight1_over_w;
    Plane weight2_over_w;
    Plane sprite_s;  // the point coordinate of a point, the line coordinate of a line
    Plane sprite_t;
};

// A primitive's vertices, as lanes of their batch. Points and lines repeat their last.
inline constexpr int kCorners = 3;
inline constexpr int kLastCorner = kCorners - 1;  // provokes, unless the first vertex does

struct Corners {
    std::array<std::uint8_t, kCorners> lanes;
    std::uint8_t provoking;
};

// The first pixel of a quad; both are even.
struct QuadOrigin {
    int x;
    int y;
};

// Fills in the inputs that a fragment program reads.
class Interpolator {
public:
    Interpolator(const FragmentTraits& traits, const RenderState& state);

    void load_varyings(const VertexBatch& vertices, const Corners& corners);
    // Comes before the quads of each set of planes, and keeps them.
    void begin_planes(const PrimitivePlanes& planes);
    // Fills in the quads of the batch from `first` on, whose origins are `quads`, by the planes
    // and varyings of the current primitive. Each value is worked out as for a quad alone; the
    // quads only share the loops.
    void write_quads(std::span<const QuadOrigin> quads, bool front, FragmentBatch& batch,
                     int first) const;
    // For a quad on the primitive's edge while multisampling, where a neighbour shades the same
    // pixels: works the varyings out again in double precision, so that both primitives arrive
    // at the same floats wherever a pixel centre lies on the edge between them.
    void write_shared_varyings(const PrimitivePlanes& planes, int x, int y, FragmentBatch& batch,
                               int first) const;

private:
    // What stays the same for all quads of one set of planes.
    struct QuadSteps {
        Float4 inverse_w;
        Float4 weight1_over_w;
        Float4 weight2_over_w;
        Float4 depth;
        Float4 sprite_s;
        Float4 sprite_t;
        bool flat_w;  // 1 / w is 1 in every pixel, so the weights need no division
    };

    struct Component {
        std::uint8_t varying;
        std::uint8_t index;
        bool flat;
        bool cylindrical;
        // For every lane of a quad alike.
        Float4 base;  // at the first vertex
        Float4 to_second;
        Float4 to_third;
    };
    // The same differences, for pixels that primitives share.
    struct ExactDifferences {
        double to_second;
        double to_third;
    };

    const FragmentTraits& traits_;
    float pixel_center_;
    bool always_divides_;     // by 1 / w, even where it is 1
    bool fills_every_input_;  // also those that the program does not read
    std::array<Component, kVaryingComponents * kMaxVaryings> components_;
    std::array<ExactDifferences, kVaryingComponents * kMaxVaryings> exact_{};
    PrimitivePlanes planes_{};
    QuadSteps steps_{};
    int component_count_ = 0;
};

}  // namespace k17::gpu
