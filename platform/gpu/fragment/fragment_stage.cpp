// The order of the per-fragment operations: fog, alpha test, coverage, stencil and depth, colour.
#include "fragment/fragment_stage.h"

#include <algorithm>

#include "gpu/bypass.h"

namespace k17::gpu {
namespace {

constexpr float kAlphaTestSteps = 255;

Rect common_bounds(const Framebuffer& framebuffer) {
    const auto& [color, depth] = framebuffer;
    if (color.empty()) return depth.bounds();
    return depth.empty() ? color.bounds() : color.bounds() & depth.bounds();
}

int common_samples(const Framebuffer& framebuffer) {
    const auto& [color, depth] = framebuffer;
    const int samples = std::min(color.empty() ? kMaxSamples : color.depth,
                                 depth.empty() ? kMaxSamples : depth.depth);
    return static_cast<int>(sample_positions(samples).size());
}

Coverage fixed_coverage(const CoverageState& state, int samples) {
    const int count =
        quantize(saturate(splat(state.sample_coverage)), static_cast<float>(samples))[0];
    return state.invert_sample_coverage ? ~first_samples(count) : first_samples(count);
}

}  // namespace

FragmentStage::FragmentStage(const FragmentProgram& program, const Environment& environment,
                             const RenderState& state, const Framebuffer& framebuffer,
                             FragmentBatch& batch, Statistics& statistics)
    : program_(program),
      traits_(program.traits()),
      environment_(environment),
      state_(state),
      batch_(batch),
      statistics_(statistics),
      interpolator_(traits_, state),
      depth_stencil_(state.depth_stencil, framebuffer.depth_stencil),
      color_(state.color, framebuffer.color),
      bounds_(common_bounds(framebuffer) & state.raster.scissor),
      samples_(common_samples(framebuffer)),
      enabled_samples_(first_samples(samples_)) {
    const bool multisampling = samples_ > 1 && state.raster.multisample;
    coverage_points_ = sample_positions(multisampling ? samples_ : 1);
    single_point_ = coverage_points_.size() == 1;
    for (std::size_t i = 0; i < coverage_points_.size(); ++i) {
        point_offsets_[i] = {coverage_points_[i].x / double{kSubpixels},
                             coverage_points_[i].y / double{kSubpixels}};
    }
    if (multisampling) enabled_samples_ &= fixed_coverage(state.coverage, samples_);
    alpha_to_coverage_ = multisampling && state.coverage.alpha_to_coverage;
    const ::gpu::Bypass& off = ::gpu::bypass();
    tests_early_ = !traits_.may_discard && !traits_.writes_depth && !alpha_to_coverage_ &&
                   state.coverage.alpha_test == Compare::Always;
    writes_color_ = color_.active() && traits_.writes_color;
    writes_plainly_ = !off.plain_writes && tests_early_ && writes_color_ && samples_ == 1 &&
                      !traits_.writes_fog_factor;
    interpolates_each_quad_ = off.batched_interpolation;
    tests_rows_ = !off.depth_rows && tests_early_ && samples_ == 1;
}

void FragmentStage::begin_primitive(const VertexBatch& vertices, const Corners& corners,
                                    bool front) {
    interpolate_pending();
    interpolator_.load_varyings(vertices, corners);
    front_ = front;
}

// Interpolating a quad as it arrives, after take_quad(), gives what interpolating the waiting quads
// together gives; the choice is made once for a row, out of the way of its loop.
void FragmentStage::add_quad(const PrimitivePlanes& planes, int x, int y, Coverage coverage) {
    take_quad(planes, x, y, coverage);
    if (interpolates_each_quad_) [[unlikely]]
        interpolate_pending();
}

void FragmentStage::add_row(const PrimitivePlanes& planes, int x, int end, int y,
                            Coverage coverage) {
    if (interpolates_each_quad_) [[unlikely]] {
        for (; x < end; x += 2) add_quad(planes, x, y, coverage);
        return;
    }
    // With one sample, the rasteriser's coverage of a whole quad is its four lanes.
    if (tests_rows_ && coverage == kWholeQuad) return add_tested_row(planes, x, end, y);
    for (; x < end; x += 2) take_quad(planes, x, y, coverage);
}

// Flushes come where take_quad() would make them, between the tests of the same quads: a run ends
// where the batch may fill.
void FragmentStage::add_tested_row(const PrimitivePlanes& planes, int x, int end, int y) {
    std::array<QuadMask, kLanes / kQuadLanes> passed;
    while (x < end) {
        const int count =
            std::min(static_cast<int>(std::ssize(pending_)) - pending_count_, (end - x) / 2);
        if (depth_stencil_.active()) {
            depth_stencil_.test_row(planes.depth, x, y, point_offsets_[0], count, front_,
                                    passed.data());
        } else {
            std::fill_n(passed.begin(), count, kWholeQuad);
        }
        statistics_.pixels_covered += kQuadLanes * count;
        keep_row(x, y, count, passed.data());
        x += 2 * count;
    }
}

// The batch's mask and count, and the statistic, stay in registers for the loop.
void FragmentStage::keep_row(int x, int y, int count, const QuadMask* lanes) {
    int pending = pending_count_;
    LaneMask live = pending == 0 ? 0 : batch_.live;
    std::uint64_t passed = 0;
    for (int i = 0; i < count; ++i, x += 2) {
        passed += count_lanes(lanes[i]);
        if (lanes[i] == 0 || !writes_color_) continue;
        pending_[pending].coverage = lanes[i];
        pending_[pending].front = front_;
        origins_[pending] = {x, y};
        live |= LaneMask{lanes[i]} << (pending * kQuadLanes);
        ++pending;
    }
    statistics_.pixels_past_early_depth += passed;
    if (pending == pending_count_) return;
    batch_.live = live;
    pending_count_ = pending;
    if (pending_count_ == std::ssize(pending_)) flush();
}

[[gnu::always_inline]] inline void FragmentStage::take_quad(const PrimitivePlanes& planes, int x,
                                                            int y, Coverage coverage) {
    // While multisampling, a quad that the primitive does not cover whole may share pixels.
    bool shared = false;
    if (single_point_) {
        // The rasteriser gives the lanes of the one point, which stand for every sample.
        const QuadMask covered = coverage & kWholeQuad;
        statistics_.pixels_covered += count_lanes(covered);
        coverage = covered * in_every_sample(1) & enabled_samples_;
    } else {
        statistics_.pixels_covered += count_lanes(covered_lanes(coverage));
        shared = coverage != first_samples(samples_);
        coverage &= enabled_samples_;
    }
    if (tests_early_) coverage = test_depth_stencil(x, y, coverage, front_, planes.depth, nullptr);
    keep_quad(planes, x, y, coverage, shared);
}

[[gnu::always_inline]] inline void FragmentStage::keep_quad(const PrimitivePlanes& planes, int x,
                                                            int y, Coverage coverage, bool shared) {
    const QuadMask lanes = covered_lanes(coverage);
    statistics_.pixels_past_early_depth += count_lanes(lanes);
    if (lanes == 0 || (tests_early_ && !writes_color_)) return;

    // The depth plane is kept only for a test that waits for the program.
    PendingQuad& quad = pending_[pending_count_];
    quad.coverage = coverage;
    quad.front = front_;
    if (!tests_early_) quad.depth = planes.depth;
    origins_[pending_count_] = {x, y};

    const int first = pending_count_ * kQuadLanes;
    if (first == 0) batch_.live = 0;
    batch_.live |= LaneMask{lanes} << first;
    ++pending_count_;
    if (shared) [[unlikely]] {
        interpolate_pending();
        interpolator_.write_shared_varyings(planes, x, y, batch_, first);
    }
    if (pending_count_ == std::ssize(pending_)) flush();
}

void FragmentStage::interpolate_pending() {
    if (interpolated_ == pending_count_) return;
    interpolator_.write_quads(
        std::span(origins_.data() + interpolated_, pending_count_ - interpolated_), front_, batch_,
        interpolated_ * kQuadLanes);
    interpolated_ = pending_count_;
}

void FragmentStage::flush() {
    if (pending_count_ == 0) return;
    interpolate_pending();
    batch_.count = pending_count_ * kQuadLanes;
    program_.run(environment_, batch_);
    if (writes_plainly_) {
        std::array<QuadMask, kLanes / kQuadLanes> lanes;
        for (int i = 0; i < pending_count_; ++i) {
            lanes[i] = lanes_of_sample(pending_[i].coverage, 0);
            statistics_.pixels_written += count_lanes(lanes[i]);
        }
        color_.write_quads(std::span(origins_.data(), pending_count_), lanes.data(), batch_.color);
    } else {
        for (int i = 0; i < pending_count_; ++i) merge(pending_[i], origins_[i], i * kQuadLanes);
    }
    statistics_.quads_shaded += pending_count_;
    pending_count_ = 0;
    interpolated_ = 0;
}

inline Coverage FragmentStage::test_depth_stencil(int x, int y, Coverage coverage, bool front,
                                                  const Plane& depth_plane,
                                                  const Float4* written_depth) const {
    if (!depth_stencil_.active()) return coverage;
    Coverage passed = 0;
    for (int sample = 0; sample < samples_; ++sample) {
        const QuadMask lanes = lanes_of_sample(coverage, sample);
        if (lanes == 0) continue;
        const std::array<double, 2>& offset =
            point_offsets_[coverage_points_.size() > 1 ? sample : 0];
        const Int4 depth = written_depth
                               ? depth_stencil_.quantize(*written_depth)
                               : depth_stencil_.quantize(depth_plane, x + offset[0], y + offset[1]);
        passed |= depth_stencil_.test(x, y, sample, lanes, depth, front) << (kQuadLanes * sample);
    }
    return passed;
}

inline Rgba4 FragmentStage::output_color(int first) const {
    // A program that declares no colour leaves the batch's colours as an earlier batch left them,
    // so the alpha test and alpha to coverage see the (0, 0, 0, 1) of a missing value instead.
    if (!traits_.writes_color) return {splat(0.0f), splat(0.0f), splat(0.0f), splat(1.0f)};
    const auto channel = [&](int c) { return saturate(load_quad(batch_.color[c], first)); };
    Rgba4 color{channel(0), channel(1), channel(2), channel(3)};
    if (traits_.writes_fog_factor) {
        const Float4 clearness = saturate(load_quad(batch_.fog_factor, first));
        for (int c = 0; c < kAlphaChannel; ++c) {
            color[c] = saturate(lerp(splat(state_.color.fog_color[c]), color[c], clearness));
        }
    }
    return color;
}

Coverage FragmentStage::kept_by_alpha(Float4 alpha) const {
    const CoverageState& state = state_.coverage;
    const Int4 reference = quantize(saturate(splat(state.alpha_reference)), kAlphaTestSteps);
    const Coverage kept = in_every_sample(
        to_mask(passes(state.alpha_test, quantize(alpha, kAlphaTestSteps), reference)));
    if (!alpha_to_coverage_) return kept;

    const Int4 wanted_samples = quantize(alpha, static_cast<float>(samples_));
    Coverage proportional = 0;
    for (int sample = 0; sample < samples_; ++sample) {
        proportional |= to_mask(wanted_samples > sample) << (kQuadLanes * sample);
    }
    return kept & proportional;
}

inline void FragmentStage::merge(PendingQuad& quad, QuadOrigin at, int first) {
    const Rgba4 color = output_color(first);
    if (!tests_early_) {
        const auto alive = static_cast<QuadMask>(batch_.live >> first) & kWholeQuad;
        quad.coverage &= in_every_sample(alive) & kept_by_alpha(color[kAlphaChannel]);
        const Float4 depth = load_quad(batch_.depth, first);
        quad.coverage = test_depth_stencil(at.x, at.y, quad.coverage, quad.front, quad.depth,
                                           traits_.writes_depth ? &depth : nullptr);
    }
    if (!writes_color_) return;
    statistics_.pixels_written += count_lanes(covered_lanes(quad.coverage));
    for (int sample = 0; sample < samples_; ++sample) {
        const QuadMask lanes = lanes_of_sample(quad.coverage, sample);
        if (lanes != 0) color_.write(at.x, at.y, sample, lanes, color);
    }
}

}  // namespace k17::gpu
