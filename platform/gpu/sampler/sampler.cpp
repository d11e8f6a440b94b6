// Answers a program's sample request: finds the level of detail, and from it the images and the
// filter to use.
#include <bit>
#include <cmath>
#include <cstring>

#include "gpu/bypass.h"
#include "gpu/texture.h"
#include "sampler/cube_map.h"
#include "sampler/image_filter.h"

namespace k17::gpu {
namespace {

// How the coordinates change from one pixel to the next.
struct Gradients {
    Coordinates dx{};
    Coordinates dy{};
};

Filter choose(FilterChoice choice, Filter bound) {
    if (choice == FilterChoice::Bound) return bound;
    return choice == FilterChoice::Nearest ? Filter::Nearest : Filter::Linear;
}

MipFilter choose(MipChoice choice, MipFilter bound) {
    switch (choice) {
    case MipChoice::Nearest:
        return MipFilter::Nearest;
    case MipChoice::Linear:
        return MipFilter::Linear;
    case MipChoice::BaseLevel:
        return MipFilter::None;
    default:
        return bound;
    }
}

Float4 load_or_zero(const Lanes* lanes, int first) {
    return lanes ? load_quad(*lanes, first) : Float4{};
}

// `general` takes the logarithm of each lane even where all are the same.
Float4 log2_lanes(Float4 value, bool general) {
    if (!general && is_uniform(value)) return splat(std::log2(value[0]));
    return Float4{std::log2(value[0]), std::log2(value[1]), std::log2(value[2]),
                  std::log2(value[3])};
}

class Sampler {
public:
    Sampler(const Texture& texture, const SampleRequest& request)
        : texture_(texture),
          request_(request),
          filter_(texture),
          mag_(choose(request.mag_filter, texture.sampler.mag_filter)),
          min_(choose(request.min_filter, texture.sampler.min_filter)),
          mip_(choose(request.mip_filter, texture.sampler.mip_filter)),
          anisotropic_(texture.sampler.max_anisotropy > 1 && min_ == Filter::Linear &&
                       texture.shape == TextureShape::Flat &&
                       request.lod_source != LodSource::Explicit),
          // Where the filters cannot tell the levels apart, the level is never worked out.
          needs_lod_(bypass_.skipped_level || anisotropic_ || mag_ != min_ ||
                     (mip_ != MipFilter::None && texture.level_count > 1)),
          counts_texels_(request.unnormalized || request.texel_offset != std::array<float, 3>{}) {
        const Image& base = texture.images[0][0];
        size_ = {static_cast<float>(base.width), static_cast<float>(base.height),
                 static_cast<float>(base.depth)};
        for (int axis = 0; axis < 3; ++axis)
            offset_[axis] = request.texel_offset[axis] / size_[axis];
    }

    // A flat texture at its base level, the usual case, is sampled a batch at a time.
    bool samples_flat() const { return plain_; }
    void sample_flat(int count, Vec4Lanes& out) const {
        filter_.sample_flat(texture_.images[0][0], mag_, flat_coordinates(), 0, count, out);
    }

    // A flat texture whose level of detail comes from each quad's own differences alone. Then
    // find_gradients() spreads each difference over the quad's lanes, and every step after it,
    // through level_of_detail(), works lane by lane on those equal values with no further input
    // of a lane's own (there is no `lod`, and the bias is the texture's): the four lanes come out
    // with the same bits, as sample_lanes() would find them, and one lane's arithmetic tells
    // them all. Cubes (a face and a projection for each lane), volumes, anisotropic filtering
    // (taps along each lane's axis), gradients given by lane and levels given by lane all take
    // sample_quad() instead.
    bool samples_levels() const { return levels_batch_; }

    // Works out each quad's levels, then samples each run of quads that take the same images and
    // filter a batch at a time, as sample_face() would.
    void sample_levels(int count, Vec4Lanes& out) const {
        constexpr int kQuads = kLanes / kQuadLanes;
        const int quads = (count + kQuadLanes - 1) / kQuadLanes;
        // Each quad's weight of its second level, and the runs of quads that take the same
        // images: each run's choice (but for the weight) and first quad.
        std::array<float, kQuads> weights;
        std::array<LevelChoice, kQuads> runs;
        std::array<int, kQuads + 1> run_starts;
        int run_count = 0;
        const bool shares_footprints = !bypass_.shared_footprint;
        // Each quad's step, four quads at a time while there are four. `place` gives a quad's
        // first two coordinates, as quad_coordinates() does.
        std::array<float, kQuads> steps;
        const auto step_each = [&](auto place) {
            constexpr int kAtOnce = 4;
            int quad = 0;
            for (; quad + kAtOnce <= quads; quad += kAtOnce) {
                const auto at = [&](int next) { return place((quad + next) * kQuadLanes); };
                const auto [s0, t0] = at(0);
                const auto [s1, t1] = at(1);
                const auto [s2, t2] = at(2);
                const auto [s3, t3] = at(3);
                store_steps(steps.data() + quad, quad_steps({s0, s1, s2, s3}, {t0, t1, t2, t3}));
            }
            for (; quad < quads; ++quad) {
                const auto [s, t] = place(quad * kQuadLanes);
                steps[quad] = quad_step(s, t);
            }
        };
        if (request_.coord[0] && request_.coord[1] && !counts_texels_) {
            const Lanes& s = *request_.coord[0];
            const Lanes& t = *request_.coord[1];
            step_each([&](int first) {
                return std::pair{load_quad(s, first), load_quad(t, first)};
            });
        } else {
            step_each([&](int first) {
                const Coordinates at = quad_coordinates(first);
                return std::pair{at[0], at[1]};
            });
        }
        std::uint32_t last_step = 0;
        bool known = false;  // whether last_step holds a step to compare with
        float weight = 0;
        const auto choose = [&](int quad) {
            const float step = steps[quad];
            // The level is a function of the step alone here, so equal bits give an equal
            // level: in an affine draw, few quads of a batch need a logarithm of their own.
            const auto bits = std::bit_cast<std::uint32_t>(step);
            if (!known || bits != last_step) {
                last_step = bits;
                known = shares_footprints;
                const LevelChoice choice = choose_levels(level_of_step(step));
                if (run_count == 0 || !choice.same_images(runs[run_count - 1])) {
                    runs[run_count] = choice;
                    run_starts[run_count++] = quad;
                }
                weight = choice.weight;
            }
            weights[quad] = weight;
        };
        // Four quads with the step of the one before them take its weight at once.
        constexpr int kAtOnce = 4;
        int quad = 0;
        for (; quad + kAtOnce <= quads; quad += kAtOnce) {
            Uint4 bits;
            std::memcpy(&bits, &steps[quad], sizeof bits);
            if (known && whole_quad(as_signed(bits) == static_cast<std::int32_t>(last_step))) {
                const Float4 same = splat(weight);
                std::memcpy(&weights[quad], &same, sizeof same);
                continue;
            }
            for (int each = quad; each < quad + kAtOnce; ++each) choose(each);
        }
        for (; quad < quads; ++quad) choose(quad);
        run_starts[run_count] = quads;

        const Image* levels = texture_.images[0].data();
        const FlatCoordinates at = flat_coordinates();
        for (int run = 0; run < run_count; ++run) {
            const LevelChoice& choice = runs[run];
            const int first = run_starts[run] * kQuadLanes;
            const int last = std::min(run_starts[run + 1] * kQuadLanes, count);
            if (choice.next == LevelChoice::kNone) {
                filter_.sample_flat(levels[choice.level], choice.filter, at, first, last, out);
            } else {
                filter_.sample_between(levels, choice, at, weights.data(), first, last, out);
            }
        }
    }

    Rgba4 sample_quad(int first) const {
        const Coordinates at = quad_coordinates(first);
        if (texture_.shape == TextureShape::Cube) return sample_cube(at, first);
        if (!needs_lod_) return filter_.sample(texture_.images[0][0], mag_, at);
        const Gradients gradients = find_gradients(at, first);
        if (anisotropic_) return sample_anisotropic(at, gradients, first);
        return sample_lanes(splat(0), level_of_detail(longer_step(gradients), first), at);
    }

    // The level that sample_quad() takes, or would take if its filters used one.
    Float4 level_quad(int first) const {
        const Coordinates at = load(request_.coord, first);
        if (texture_.shape == TextureShape::Cube) return cube_level(at, CubeProjection(at), first);
        const Gradients gradients = find_gradients(at, first);
        if (anisotropic_) return anisotropic_footprint(gradients, first).lod;
        return level_of_detail(longer_step(gradients), first);
    }

private:
    Coordinates quad_coordinates(int first) const {
        Coordinates at = load(request_.coord, first);
        if (counts_texels_) {
            for (int axis = 0; axis < 3; ++axis) at[axis] += offset_[axis];
        }
        return at;
    }

    // What longer_step(find_gradients(...)) gives each lane of a flat texture's quad at `s` and
    // `t` whose level comes from its differences, by the same arithmetic on the lanes that hold
    // them; max() takes the second where the first is not greater.
    float quad_step(Float4 s, Float4 t) const {
        const Float4 u = (s - splat(s[0])) * size_[0];
        const Float4 v = (t - splat(t[0])) * size_[1];
        const Float4 w{};
        const Float4 lengths = u * u + v * v + w * w;
        const float across = lengths[kQuadRight];
        const float down = lengths[kQuadBelow];
        return across > down ? across : down;
    }

    // What quad_step() gives each of four quads, from the coordinates `s` and `t` of each, by the
    // same arithmetic on vectors that hold one lane of each quad.
    Float4 quad_steps(const std::array<Float4, 4>& s, const std::array<Float4, 4>& t) const {
        // The lanes at the quads' first texel, at the one across and at the one below.
        struct Corners {
            Float4 first, across, down;
        };
        const auto corners = [](const std::array<Float4, 4>& quads) {
            const Float4 low01 = __builtin_shufflevector(quads[0], quads[1], 0, 4, 1, 5);
            const Float4 low23 = __builtin_shufflevector(quads[2], quads[3], 0, 4, 1, 5);
            const Float4 high01 = __builtin_shufflevector(quads[0], quads[1], 2, 6, 3, 7);
            const Float4 high23 = __builtin_shufflevector(quads[2], quads[3], 2, 6, 3, 7);
            static_assert(kQuadRight == 1 && kQuadBelow == 2);
            return Corners{__builtin_shufflevector(low01, low23, 0, 1, 4, 5),
                           __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
                           __builtin_shufflevector(high01, high23, 0, 1, 4, 5)};
        };
        const Corners cs = corners(s);
        const Corners ct = corners(t);
        // The third axis's square, a zero, is left out: a sum of two squares is never -0, so
        // adding +0 keeps its bits, a NaN's too.
        const auto length = [&](Float4 s_lane, Float4 t_lane) {
            const Float4 u = (s_lane - cs.first) * size_[0];
            const Float4 v = (t_lane - ct.first) * size_[1];
            return u * u + v * v;
        };
        // The processor's maximum, where it has one, is just this selection too.
        return max(length(cs.across, ct.across), length(cs.down, ct.down));
    }

    static void store_steps(float* steps, Float4 value) {
        std::memcpy(steps, &value, sizeof value);
    }

    FlatCoordinates flat_coordinates() const {
        return {{request_.coord[0], request_.coord[1]},
                request_.unnormalized,
                counts_texels_,
                {size_[0], size_[1]},
                {offset_[0], offset_[1]},
                texture_.sampler.swizzle};
    }

    Coordinates load(const std::array<const Lanes*, 3>& lanes, int first) const {
        Coordinates values{load_or_zero(lanes[0], first), load_or_zero(lanes[1], first),
                           load_or_zero(lanes[2], first)};
        if (request_.unnormalized) {
            for (int axis = 0; axis < 3; ++axis) values[axis] /= size_[axis];
        }
        return values;
    }

    Gradients find_gradients(const Coordinates& at, int first) const {
        if (request_.lod_source == LodSource::Gradients) {
            return {load(request_.ddx, first), load(request_.ddy, first)};
        }
        Gradients gradients;
        for (int axis = 0; axis < 3; ++axis) {
            gradients.dx[axis] = splat(at[axis][kQuadRight] - at[axis][0]);
            gradients.dy[axis] = splat(at[axis][kQuadBelow] - at[axis][0]);
        }
        return gradients;
    }

    // Lengths are squared, and count texels of the base level.
    Float4 step_length(const Coordinates& step) const {
        const Float4 u = step[0] * size_[0];
        const Float4 v = step[1] * size_[1];
        const Float4 w = texture_.shape == TextureShape::Volume ? step[2] * size_[2] : Float4{};
        return u * u + v * v + w * w;
    }

    Float4 longer_step(const Gradients& gradients) const {
        return max(step_length(gradients.dx), step_length(gradients.dy));
    }

    Float4 level_of_detail(Float4 squared_step, int first) const {
        Float4 lod = load_or_zero(request_.lod, first) + texture_.sampler.lod_bias;
        if (request_.lod_source != LodSource::Explicit)
            lod += log2_lanes(squared_step, bypass_.shared_logarithm) * 0.5f;
        return clamp(lod, 0, kMaxMipLevels);
    }

    // What level_of_detail() gives each lane of a quad whose squared step is `squared_step` in all
    // four, with no `lod` of its own: the same arithmetic, with one logarithm for the four.
    float level_of_step(float squared_step) const {
        if (bypass_.shared_logarithm) return level_of_detail(splat(squared_step), 0)[0];
        Float4 lod = Float4{} + texture_.sampler.lod_bias;
        lod += splat(std::log2(squared_step)) * 0.5f;
        return clamp(lod, 0, kMaxMipLevels)[0];
    }

    Rgba4 sample_cube(const Coordinates& direction, int first) const {
        const CubeProjection projection(direction);
        const Float4 lod = needs_lod_ ? cube_level(direction, projection, first) : Float4{};
        return sample_lanes(projection.face(), lod, projection.position());
    }

    Float4 cube_level(const Coordinates& direction, const CubeProjection& projection,
                      int first) const {
        const Gradients gradients = find_gradients(direction, first);
        return level_of_detail(
            longer_step({projection.gradient(gradients.dx), projection.gradient(gradients.dy)}),
            first);
    }

    struct Footprint {
        float taps;
        Float4 lod;
    };

    // As many taps as the longer axis is longer than the shorter, within the limit, each from a
    // correspondingly finer level.
    Footprint anisotropic_footprint(const Gradients& gradients, int first) const {
        const Float4 x_length = step_length(gradients.dx);
        const Float4 y_length = step_length(gradients.dy);
        const Float4 longer = max(x_length, y_length);
        const Float4 ratio = longer / max(min(x_length, y_length), splat(1.0f));
        const auto limit = static_cast<float>(texture_.sampler.max_anisotropy);
        const float taps = std::ceil(std::sqrt(clamp(ratio, 1, limit * limit)[0]));
        return {taps, level_of_detail(longer / (taps * taps), first)};
    }

    // Averages the taps along the pixel's longer axis.
    Rgba4 sample_anisotropic(const Coordinates& at, const Gradients& gradients, int first) const {
        const Float4 x_length = step_length(gradients.dx);
        const Float4 y_length = step_length(gradients.dy);
        const auto [taps, lod] = anisotropic_footprint(gradients, first);

        Rgba4 mean{};
        for (float tap = 0; tap < taps; ++tap) {
            Coordinates moved = at;
            for (int axis = 0; axis < 2; ++axis) {
                const Float4 step = x_length > y_length ? gradients.dx[axis] : gradients.dy[axis];
                moved[axis] += step * ((tap + 0.5f) / taps - 0.5f);
            }
            const Rgba4 color = sample_lanes(splat(0), lod, moved);
            for (int c = 0; c < 4; ++c) mean[c] += color[c] / taps;
        }
        return mean;
    }

    // The lanes of a quad nearly always agree on face and level, and then share the work.
    Rgba4 sample_lanes(Int4 face, Float4 lod, const Coordinates& at) const {
        Rgba4 result = sample_face(face[0], lod[0], at);
        for (int lane = 1; lane < kQuadLanes; ++lane) {
            if (!bypass_.shared_lanes && face[lane] == face[0] && lod[lane] == lod[0]) continue;
            const Rgba4 color = sample_face(face[lane], lod[lane], at);
            for (int c = 0; c < 4; ++c) result[c][lane] = color[c][lane];
        }
        return result;
    }

    LevelChoice choose_levels(float lod) const {
        // Minification must not look sharper than magnification where the two meet.
        const bool magnifies_longer =
            mag_ == Filter::Linear && min_ == Filter::Nearest && mip_ != MipFilter::None;
        constexpr int kNone = LevelChoice::kNone;
        if (lod <= (magnifies_longer ? 0.5f : 0.0f)) return {0, mag_, kNone, 0};
        if (mip_ == MipFilter::None) return {0, min_, kNone, 0};

        const int last = texture_.level_count - 1;
        const int below = static_cast<int>(lod);
        const float beyond = lod - static_cast<float>(below);
        if (below >= last) return {last, min_, kNone, 0};
        if (mip_ == MipFilter::Nearest || beyond == 0) {
            return {beyond > 0.5f ? below + 1 : below, min_, kNone, 0};
        }
        return {below, min_, below + 1, beyond};
    }

    Rgba4 sample_face(int face, float lod, const Coordinates& at) const {
        return filter_.sample_levels(texture_.images[face].data(), choose_levels(lod), at);
    }

    const ::gpu::Bypass& bypass_ = ::gpu::bypass();
    const Texture& texture_;
    const SampleRequest& request_;
    ImageFilter filter_;
    Filter mag_;
    Filter min_;
    MipFilter mip_;
    bool anisotropic_;
    bool needs_lod_;
    bool counts_texels_;
    // A flat texture at its base level, the usual case.
    bool plain_ = !bypass_.flat_batch && texture_.shape == TextureShape::Flat && !needs_lod_;
    // A flat texture whose quads each take one level; see samples_levels().
    bool levels_batch_ = !bypass_.level_batch && texture_.shape == TextureShape::Flat &&
                         needs_lod_ && !anisotropic_ &&
                         request_.lod_source == LodSource::Derivatives && !request_.lod;
    std::array<float, 3> size_;
    std::array<float, 3> offset_;  // in normalized coordinates
};

void store_color(Vec4Lanes& out, int first, const Rgba4& color) {
    for (int c = 0; c < 4; ++c) store_quad(out[c], first, color[c]);
}

void fill_quad(Vec4Lanes& out, int first, Float4 value) {
    for (int c = 0; c < 4; ++c) store_quad(out[c], first, value);
}

}  // namespace

void TextureSlots::level_of_detail(int slot, const SampleRequest& request, int count,
                                   Vec4Lanes& out) const {
    const Texture* texture = slot >= 0 && slot < kMaxTextureSlots ? slots_[slot] : nullptr;
    if (!texture || texture->level_count == 0) {
        return TextureUnits::level_of_detail(slot, request, count, out);
    }
    const Sampler sampler(*texture, request);
    for (int first = 0; first < count; first += kQuadLanes) {
        fill_quad(out, first, sampler.level_quad(first));
    }
}

void TextureSlots::sample(int slot, const SampleRequest& request, int count, Vec4Lanes& out) const {
    const Texture* texture = slot >= 0 && slot < kMaxTextureSlots ? slots_[slot] : nullptr;
    if (!texture || texture->level_count == 0) {
        const Rgba4 black{Float4{}, Float4{}, Float4{}, splat(1.0f)};
        for (int first = 0; first < count; first += kQuadLanes) store_color(out, first, black);
        return;
    }
    const Sampler sampler(*texture, request);
    if (sampler.samples_flat()) return sampler.sample_flat(count, out);
    if (sampler.samples_levels()) return sampler.sample_levels(count, out);
    const bool general = ::gpu::bypass().identity_swizzle;
    for (int first = 0; first < count; first += kQuadLanes) {
        store_swizzled(out, first, sampler.sample_quad(first), texture->sampler.swizzle, general);
    }
}

}  // namespace k17::gpu
