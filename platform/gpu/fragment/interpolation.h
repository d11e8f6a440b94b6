// What varies across a primitive, and its values in each quad.
#pragma once

#include <array>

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

    // At the pixel centres of the quad whose first pixel is (x, y).
    Float4 in_quad(int x, int y) const {
        const auto dx = static_cast<float>(per_x);
        const auto dy = static_cast<float>(per_y);
        return static_cast<float>(at(x + 0.5, y + 0.5)) + Float4{0, dx, dy, dx + dy};
    }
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

// Fills in the inputs that a fragment program reads.
class Interpolator {
public:
    Interpolator(const FragmentTraits& traits, const RenderState& state);

    void load_varyings(const VertexBatch& vertices, const Corners& corners);
    void write_quad(const PrimitivePlanes& planes, int x, int y, bool front, FragmentBatch& batch,
                    int first) const;
    // For a quad on the primitive's edge while multisampling, where a neighbour shades the same
    // pixels: works the varyings out again in double precision, so that both primitives arrive
    // at the same floats wherever a pixel centre lies on the edge between them.
    void write_shared_varyings(const PrimitivePlanes& planes, int x, int y, FragmentBatch& batch,
                               int first) const;

private:
    struct Component {
        std::uint8_t varying;
        std::uint8_t index;
        bool flat;
        bool cylindrical;
        float base;  // at the first vertex
        float to_second;
        float to_third;
    };
    // The same differences, for pixels that primitives share.
    struct ExactDifferences {
        double to_second;
        double to_third;
    };

    const FragmentTraits& traits_;
    float pixel_center_;
    std::array<Component, kVaryingComponents * kMaxVaryings> components_;
    std::array<ExactDifferences, kVaryingComponents * kMaxVaryings> exact_{};
    int component_count_ = 0;
};

}  // namespace k17::gpu
