// Varyings are mixed from the three vertices by perspective-correct weights, so one that is the
// same at all three is exactly that everywhere.
#include "fragment/interpolation.h"

#include <span>

#include "gpu/bypass.h"

namespace k17::gpu {
namespace {

template <class Number>
Number short_way_round(Number difference) {
    return difference > 0.5f ? difference - 1 : difference < -0.5f ? difference + 1 : difference;
}

}  // namespace

Interpolator::Interpolator(const FragmentTraits& traits, const RenderState& state)
    : traits_(traits),
      pixel_center_(state.transform.integer_pixel_centers ? 0.0f : 0.5f),
      always_divides_(::gpu::bypass().flat_w),
      fills_every_input_(::gpu::bypass().unread_inputs) {
    for (std::uint8_t varying = 0; varying < kMaxVaryings; ++varying) {
        for (std::uint8_t index = 0; index < kVaryingComponents; ++index) {
            if (!fills_every_input_ && !(traits.varying_components[varying] >> index & 1)) continue;
            Component& component = components_[component_count_++];
            component = Component{};
            component.varying = varying;
            component.index = index;
            component.flat = !(state.raster.smooth_varyings >> varying & 1);
            component.cylindrical =
                (state.raster.cylindrical_components >> (kVaryingComponents * varying + index) &
                 1) != 0;
        }
    }
}

void Interpolator::load_varyings(const VertexBatch& vertices, const Corners& corners) {
    for (int i = 0; i < component_count_; ++i) {
        Component& component = components_[i];
        const Lanes& values = vertices.varyings[component.varying][component.index];
        if (component.flat) {
            component.base = splat(values[corners.provoking]);
            continue;
        }
        const float base = values[corners.lanes[0]];
        float to_second = values[corners.lanes[1]] - base;
        float to_third = values[corners.lanes[2]] - base;
        ExactDifferences& exact = exact_[i];
        exact.to_second = double{values[corners.lanes[1]]} - base;
        exact.to_third = double{values[corners.lanes[2]]} - base;
        if (component.cylindrical) {
            to_second = short_way_round(to_second);
            to_third = short_way_round(to_third);
            exact.to_second = short_way_round(exact.to_second);
            exact.to_third = short_way_round(exact.to_third);
        }
        component.base = splat(base);
        component.to_second = splat(to_second);
        component.to_third = splat(to_third);
    }
}

// The two primitives mix different vertices, so single precision would round their values
// differently; the doubles differ by far less than a float's last place.
void Interpolator::write_shared_varyings(const PrimitivePlanes& planes, int x, int y,
                                         FragmentBatch& batch, int first) const {
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        const double center_x = x + lane % 2 + 0.5;
        const double center_y = y + lane / 2 + 0.5;
        const double inverse_w = planes.inverse_w.at(center_x, center_y);
        const double weight1 = planes.weight1_over_w.at(center_x, center_y) / inverse_w;
        const double weight2 = planes.weight2_over_w.at(center_x, center_y) / inverse_w;
        for (int i = 0; i < component_count_; ++i) {
            const Component& component = components_[i];
            const double value =
                component.base[0] + (weight1 * exact_[i].to_second + weight2 * exact_[i].to_third);
            batch.varyings[component.varying][component.index][first + lane] =
                static_cast<float>(value);
        }
    }
}

void Interpolator::begin_planes(const PrimitivePlanes& planes) {
    planes_ = planes;
    steps_ = {planes.inverse_w.quad_steps(),
              planes.weight1_over_w.quad_steps(),
              planes.weight2_over_w.quad_steps(),
              planes.depth.quad_steps(),
              planes.sprite_s.quad_steps(),
              planes.sprite_t.quad_steps(),
              !always_divides_ && planes.inverse_w.is_constant(1)};
}

void Interpolator::write_quads(std::span<const QuadOrigin> quads, bool front, FragmentBatch& batch,
                               int first) const {
    constexpr int kQuads = kLanes / kQuadLanes;
    const auto count = static_cast<int>(quads.size());
    std::array<Float4, kQuads> weight1;
    std::array<Float4, kQuads> weight2;
    std::array<Float4, kQuads> inverse_w;
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = quads[i];
        weight1[i] = planes_.weight1_over_w.in_quad(x, y, steps_.weight1_over_w);
        weight2[i] = planes_.weight2_over_w.in_quad(x, y, steps_.weight2_over_w);
    }
    // Where 1 / w is 1 exactly, dividing by it would give the very same weights.
    if (!steps_.flat_w) {
        for (int i = 0; i < count; ++i) {
            const auto [x, y] = quads[i];
            inverse_w[i] = planes_.inverse_w.in_quad(x, y, steps_.inverse_w);
            weight1[i] /= inverse_w[i];
            weight2[i] /= inverse_w[i];
        }
    }
    for (const Component& component : std::span(components_.data(), component_count_)) {
        Lanes& values = batch.varyings[component.varying][component.index];
        const Float4 base = component.base;
        const Float4 to_second = component.to_second;
        const Float4 to_third = component.to_third;
        for (int i = 0; i < count; ++i) {
            store_quad(values, first + i * kQuadLanes,
                       base + (weight1[i] * to_second + weight2[i] * to_third));
        }
    }

    const bool all = fills_every_input_;
    if (!all && !traits_.reads_frag_coord && !traits_.reads_front_facing &&
        !traits_.reads_point_coord && !traits_.reads_line_coord) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = quads[i];
        const int at = first + i * kQuadLanes;
        if (all || traits_.reads_frag_coord) {
            store_quad(batch.frag_coord[0], at, to_float(x + Int4{0, 1, 0, 1}) + pixel_center_);
            store_quad(batch.frag_coord[1], at, to_float(y + Int4{0, 0, 1, 1}) + pixel_center_);
            store_quad(batch.frag_coord[2], at, planes_.depth.in_quad(x, y, steps_.depth));
            store_quad(batch.frag_coord[3], at, steps_.flat_w ? splat(1.0f) : inverse_w[i]);
        }
        if (all || traits_.reads_front_facing)
            store_quad(batch.front_facing, at, splat(front ? 1.0f : 0.0f));
        const auto write_sprite = [&](std::array<Lanes, 2>& coordinate) {
            store_quad(coordinate[0], at, planes_.sprite_s.in_quad(x, y, steps_.sprite_s));
            store_quad(coordinate[1], at, planes_.sprite_t.in_quad(x, y, steps_.sprite_t));
        };
        if (all || traits_.reads_point_coord) write_sprite(batch.point_coord);
        if (all || traits_.reads_line_coord) write_sprite(batch.line_coord);
    }
}

}  // namespace k17::gpu
