// The depth and stencil tests, and the writes that go with them.
#pragma once

#include <array>

#include "fragment/interpolation.h"
#include "gpu/bypass.h"
#include "gpu/render_state.h"
#include "pixels/packed_quads.h"

namespace k17::gpu {

inline Int4 passes(Compare compare, Int4 incoming, Int4 stored) {
    switch (compare) {
    case Compare::Never:
        return splat(0);
    case Compare::Less:
        return incoming < stored;
    case Compare::Equal:
        return incoming == stored;
    case Compare::LessEqual:
        return incoming <= stored;
    case Compare::Greater:
        return incoming > stored;
    case Compare::NotEqual:
        return incoming != stored;
    case Compare::GreaterEqual:
        return incoming >= stored;
    default:
        return splat(-1);
    }
}

class DepthStencilUnit {
public:
    DepthStencilUnit(const DepthStencilState& state, const Image& target);

    // Whether test() can reject or write anything, or is to be asked all the same.
    bool active() const { return active_; }

    // The smallest difference in depth that the target can hold.
    double depth_step() const { return 1 / steps_; }

    // Depths as the target stores them: of a plane in the quad whose first sample is at (x, y), and
    // of a program's output.
    Int4 quantize(const Plane& depth, double x, double y) const;
    Int4 quantize(Float4 depth) const;

    // Tests and updates one sample of the given lanes, and returns those that pass.
    QuadMask test(int x, int y, int sample, QuadMask lanes, Int4 depth, bool front) const {
        return (this->*test_)(x, y, sample, lanes, depth, front);
    }

    // Tests and updates the one sample of `count` whole quads of a row, the first at (x, y) and
    // each of the others two pixels to the right of the one before, at the depths of a plane at
    // `offset` within each pixel; gives the lanes that pass of each quad. This is test() of each
    // quad in turn, without finding the row and the state again for each.
    void test_row(const Plane& depth, int x, int y, std::array<double, 2> offset, int count,
                  bool front, QuadMask* passed) const {
        (this->*test_row_)(depth, x, y, offset, count, front, passed);
    }

private:
    using Test = QuadMask (DepthStencilUnit::*)(int x, int y, int sample, QuadMask lanes,
                                                Int4 depth, bool front) const;
    using TestRow = void (DepthStencilUnit::*)(const Plane& depth, int x, int y,
                                               std::array<double, 2> offset, int count, bool front,
                                               QuadMask* passed) const;
    struct Tests {
        Test quad;
        TestRow row;
    };

    // The usual depth tests without stencil have functions of their own, made from the general
    // code with the comparison and what is written fixed at compile time.
    template <class CompareMode, class StencilMode, class WriteMode, class SizeMode>
    QuadMask test_with(int x, int y, int sample, QuadMask lanes, Int4 depth, bool front) const;
    template <class CompareMode, class StencilMode, class WriteMode, class SizeMode>
    void test_row_with(const Plane& depth, int x, int y, std::array<double, 2> offset, int count,
                       bool front, QuadMask* passed) const;
    template <class... Modes>
    static Tests tests() {
        return {&DepthStencilUnit::test_with<Modes...>, &DepthStencilUnit::test_row_with<Modes...>};
    }
    template <Compare C>
    static Tests fixed_test(int bytes);
    Tests choose_test(const ::gpu::Bypass& off) const;

    const DepthStencilState& state_;
    QuadAccess target_;
    std::uint32_t depth_shift_;
    double steps_;
    bool tests_depth_;
    bool tests_stencil_;
    bool tests_when_idle_;
    bool active_;  // any of the three, tested once for each quad
    Test test_;
    TestRow test_row_;
};

}  // namespace k17::gpu
