// Wrapping and filtering within one image of a texture, a quad at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "gpu/texture.h"
#include "pixels/packed_quads.h"
#include "quad.h"

namespace k17::gpu {

using Coordinates = std::array<Float4, 3>;  // 0 to 1 across the image

// Whether a comparison holds in all four lanes.
inline bool whole_quad(Int4 condition) {
#ifdef __SSE__
    // The sign bits of the lanes, which are the comparison's own.
    return __builtin_ia32_movmskps(reinterpret_cast<Float4>(condition)) == kWholeQuad;
#else
    return to_mask(condition) == kWholeQuad;
#endif
}

// Where the quads of a batch sample a flat texture: two coordinates of a program, which may count
// texels and be moved by a number of them.
struct FlatCoordinates {
    std::array<const Lanes*, 2> lanes{};  // null reads as 0
    bool unnormalized = false;
    bool moved = false;
    std::array<float, 2> size{};    // of the base level, in texels
    std::array<float, 2> offset{};  // the move, divided by the size
    std::array<Swizzle, 4> swizzle =
        kIdentitySwizzle;  // where each channel of the result comes from

    // The third coordinate stays 0, since no one reads it.
    Coordinates quad(int first) const {
        const auto along = [&](int axis) {
            Float4 at = lanes[axis] ? load_quad(*lanes[axis], first) : Float4{};
            if (unnormalized) at /= size[axis];
            if (moved) at += offset[axis];
            return at;
        };
        return {along(0), along(1), Float4{}};
    }
};

// The images and the filter that a level of detail takes: one level, or two and the weight of
// the second. Without initializers, so that a batch's array of them costs nothing until filled.
struct LevelChoice {
    static constexpr int kNone = -1;

    int level;
    Filter filter;
    int next;  // or kNone
    float weight;

    bool same_images(const LevelChoice& other) const {
        return level == other.level && filter == other.filter && next == other.next;
    }
};

inline Rgba4 lerp(const Rgba4& from, const Rgba4& to, Float4 weight) {
    return {lerp(from[0], to[0], weight), lerp(from[1], to[1], weight),
            lerp(from[2], to[2], weight), lerp(from[3], to[3], weight)};
}

class ImageFilter {
public:
    // A path for one Packed format, filter and pair of wraps, for flat images: a quad; the quads
    // of a batch from lane `begin` (the first of a quad) to lane `end`; and the same quads
    // blended between two images by a weight for each quad, counted from the batch's first.
    using FixedPath = Rgba4 (*)(const Image& image, const Coordinates& at);
    using FixedBatchPath = void (*)(const Image& image, const FlatCoordinates& at, int begin,
                                    int end, Vec4Lanes& out);
    using FixedPairPath = void (*)(const Image& lower, const Image& upper,
                                   const FlatCoordinates& at, const float* weights, int begin,
                                   int end, Vec4Lanes& out);

    explicit ImageFilter(const Texture& texture);

    // Takes the texture's path of its own for the filter where it has one.
    Rgba4 sample(const Image& image, Filter filter, const Coordinates& at) const {
        if (const FixedPath path = fixed_[static_cast<int>(filter)]) return path(image, at);
        return sample_generally(image, filter, at);
    }
    // The same for the quads of a batch of a flat texture from lane `begin` to lane `end`.
    void sample_flat(const Image& image, Filter filter, const FlatCoordinates& at, int begin,
                     int end, Vec4Lanes& out) const;
    // A quad from the levels of its choice. Every path that blends levels whose texels may be NaN
    // calls this one function: a compiler may order the operands of a sum either way, and with
    // them which NaN comes out.
    Rgba4 sample_levels(const Image* levels, const LevelChoice& choice,
                        const Coordinates& at) const;
    // What sample_levels() does for the quads of a batch from lane `begin` to lane `end` that
    // share `choice` of two levels but for its weight: `weights` holds each quad's, from the
    // batch's first.
    void sample_between(const Image* levels, LevelChoice choice, const FlatCoordinates& at,
                        const float* weights, int begin, int end, Vec4Lanes& out) const {
        if (const FixedPairPath path = fixed_pair_[static_cast<int>(choice.filter)]) {
            return path(levels[choice.level], levels[choice.next], at, weights, begin, end, out);
        }
        blend_quads(levels, choice, at, weights, begin, end, out);
    }
    // Works for every texture; each path of their own gives exactly its results.
    Rgba4 sample_generally(const Image& image, Filter filter, const Coordinates& at) const;

    bool has_fixed_path(Filter filter) const { return fixed_[static_cast<int>(filter)] != nullptr; }

private:
    // sample_between() a quad at a time, where the filter has no batch path of its own.
    void blend_quads(const Image* levels, LevelChoice choice, const FlatCoordinates& at,
                     const float* weights, int begin, int end, Vec4Lanes& out) const;
    Rgba4 sample_slice(const Image& image, Filter filter, const Coordinates& at, Int4 z) const;
    Rgba4 decode_texels(const Image& image, Int4 x, Int4 y, Int4 z) const;

    const Texture& texture_;
    const FormatInfo& format_;
    std::optional<PackedCodec> codec_;  // only where the general path serves the filters
    std::array<FixedPath, 2> fixed_{};  // by Filter; null where the general path serves
    std::array<FixedBatchPath, 2> fixed_batch_{};
    std::array<FixedPairPath, 2> fixed_pair_{};
};

// Stores a quad's colour with its channels chosen by `swizzle`; `general` makes the identity take
// the general table too.
inline void store_swizzled(Vec4Lanes& out, int first, const Rgba4& color,
                           const std::array<Swizzle, 4>& swizzle, bool general) {
    // One comparison of the four bytes, which is what the loop of the arrays' == comes to.
    if (!general &&
        std::bit_cast<std::uint32_t>(swizzle) == std::bit_cast<std::uint32_t>(kIdentitySwizzle)) {
        for (int c = 0; c < 4; ++c) store_quad(out[c], first, color[c]);
        return;
    }
    const std::array sources{color[0], color[1], color[2], color[3], splat(0.0f), splat(1.0f)};
    for (int c = 0; c < 4; ++c) store_quad(out[c], first, sources[static_cast<int>(swizzle[c])]);
}

}  // namespace k17::gpu
