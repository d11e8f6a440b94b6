// Wrapping and filtering within one image of a texture, a quad at a time.
#pragma once

#include "gpu/texture.h"
#include "pixels/packed_quads.h"
#include "quad.h"

namespace k17::gpu {

using Coordinates = std::array<Float4, 3>;  // 0 to 1 across the image

class ImageFilter {
public:
    // A path for one Packed format, filter and pair of wraps, for flat images.
    using FixedPath = Rgba4 (*)(const Image& image, const Coordinates& at);

    explicit ImageFilter(const Texture& texture);

    // Takes the texture's path of its own for the filter where it has one.
    Rgba4 sample(const Image& image, Filter filter, const Coordinates& at) const {
        if (const FixedPath path = fixed_[static_cast<int>(filter)]) return path(image, at);
        return sample_generally(image, filter, at);
    }
    // Works for every texture; each path of their own gives exactly its results.
    Rgba4 sample_generally(const Image& image, Filter filter, const Coordinates& at) const;

    bool has_fixed_path(Filter filter) const { return fixed_[static_cast<int>(filter)] != nullptr; }

private:
    Rgba4 sample_slice(const Image& image, Filter filter, const Coordinates& at, Int4 z) const;
    Rgba4 decode_texels(const Image& image, Int4 x, Int4 y, Int4 z) const;

    const Texture& texture_;
    const FormatInfo& format_;
    PackedCodec codec_;
    std::array<FixedPath, 2> fixed_{};  // by Filter; null where the general path serves
};

inline Rgba4 lerp(const Rgba4& from, const Rgba4& to, Float4 weight) {
    return {lerp(from[0], to[0], weight), lerp(from[1], to[1], weight),
            lerp(from[2], to[2], weight), lerp(from[3], to[3], weight)};
}

}  // namespace k17::gpu
