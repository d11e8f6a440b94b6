// Wrapping and filtering within one image of a texture, a quad at a time.
#pragma once

#include <optional>

#include "gpu/texture.h"
#include "pixels/packed_quads.h"
#include "quad.h"

namespace k17::gpu {

using Coordinates = std::array<Float4, 3>;  // 0 to 1 across the image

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

class ImageFilter {
public:
    // A path for one Packed format, filter and pair of wraps, for flat images: a quad, and the
    // first `count` lanes of a batch.
    using FixedPath = Rgba4 (*)(const Image& image, const Coordinates& at);
    using FixedBatchPath = void (*)(const Image& image, const FlatCoordinates& at, int count,
                                    Vec4Lanes& out);

    explicit ImageFilter(const Texture& texture);

    // Takes the texture's path of its own for the filter where it has one.
    Rgba4 sample(const Image& image, Filter filter, const Coordinates& at) const {
        if (const FixedPath path = fixed_[static_cast<int>(filter)]) return path(image, at);
        return sample_generally(image, filter, at);
    }
    // The same for a batch of a flat texture's quads.
    void sample_flat(const Image& image, Filter filter, const FlatCoordinates& at, int count,
                     Vec4Lanes& out) const;
    // Works for every texture; each path of their own gives exactly its results.
    Rgba4 sample_generally(const Image& image, Filter filter, const Coordinates& at) const;

    bool has_fixed_path(Filter filter) const { return fixed_[static_cast<int>(filter)] != nullptr; }

private:
    Rgba4 sample_slice(const Image& image, Filter filter, const Coordinates& at, Int4 z) const;
    Rgba4 decode_texels(const Image& image, Int4 x, Int4 y, Int4 z) const;

    const Texture& texture_;
    const FormatInfo& format_;
    std::optional<PackedCodec> codec_;  // only where the general path serves the filters
    std::array<FixedPath, 2> fixed_{};  // by Filter; null where the general path serves
    std::array<FixedBatchPath, 2> fixed_batch_{};
};

// Stores a quad's colour with its channels chosen by `swizzle`; `general` makes the identity take
// the general table too.
inline void store_swizzled(Vec4Lanes& out, int first, const Rgba4& color,
                           const std::array<Swizzle, 4>& swizzle, bool general) {
    if (!general && swizzle == kIdentitySwizzle) {
        for (int c = 0; c < 4; ++c) store_quad(out[c], first, color[c]);
        return;
    }
    const std::array sources{color[0], color[1], color[2], color[3], splat(0.0f), splat(1.0f)};
    for (int c = 0; c < 4; ++c) store_quad(out[c], first, sources[static_cast<int>(swizzle[c])]);
}

inline Rgba4 lerp(const Rgba4& from, const Rgba4& to, Float4 weight) {
    return {lerp(from[0], to[0], weight), lerp(from[1], to[1], weight),
            lerp(from[2], to[2], weight), lerp(from[3], to[3], weight)};
}

}  // namespace k17::gpu
