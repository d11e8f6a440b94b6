// Every coordinate, however wild, is folded into the image here; that is what bounds the fetches.
#include "sampler/image_filter.h"

#include "pixels/yuv.h"

namespace k17::gpu {
namespace {

Float4 fraction(Float4 value) {
    constexpr float kWholeNumbersOnly = 0x1p23f;
    const Float4 limited = clamp(value, -kWholeNumbersOnly, kWholeNumbersOnly);
    return limited - to_float(floor_to_int(limited));
}

// From 0 to `size`, in texels.
inline Float4 fold(Float4 coordinate, Wrap wrap, int size) {
    const auto scale = static_cast<float>(size);
    if (wrap == Wrap::Clamp) return saturate(coordinate) * scale;
    if (wrap == Wrap::Repeat) return fraction(coordinate) * scale;
    const Float4 phase = fraction(coordinate * 0.5f) * 2.0f;
    return min(phase, 2.0f - phase) * scale;
}

inline Int4 nearest_texel(Float4 coordinate, Wrap wrap, int size) {
    return min(truncate(fold(coordinate, wrap, size)), splat(size - 1));
}

struct TexelPair {
    Int4 low;
    Int4 high;
    Float4 weight;  // of `high`
};

inline TexelPair surrounding_texels(Float4 coordinate, Wrap wrap, int size) {
    const Float4 position = fold(coordinate, wrap, size) + 0.5f;
    const Int4 high = truncate(position);
    const Int4 first = splat(0);
    const Int4 last = splat(size - 1);
    const bool repeat = wrap == Wrap::Repeat;
    return {high == 0 ? (repeat ? last : first) : high - 1,
            high == size ? (repeat ? first : last) : high, position - to_float(high)};
}

// `fetch` gives the texels at a column and row for each lane.
template <class Fetch>
[[gnu::always_inline]] inline Rgba4 filter_plane(const Image& image, Filter filter,
                                                 const std::array<Wrap, 3>& wrap,
                                                 const Coordinates& at, Fetch fetch) {
    if (filter == Filter::Nearest) {
        return fetch(nearest_texel(at[0], wrap[0], image.width),
                     nearest_texel(at[1], wrap[1], image.height));
    }
    const TexelPair x = surrounding_texels(at[0], wrap[0], image.width);
    const TexelPair y = surrounding_texels(at[1], wrap[1], image.height);
    return lerp(lerp(fetch(x.low, y.low), fetch(x.high, y.low), x.weight),
                lerp(fetch(x.low, y.high), fetch(x.high, y.high), x.weight), y.weight);
}

}  // namespace

ImageFilter::ImageFilter(const Texture& texture)
    : texture_(texture), format_(format_info(texture.images[0][0].format)), codec_(format_) {}

Rgba4 ImageFilter::sample(const Image& image, Filter filter, const Coordinates& at) const {
    if (texture_.shape != TextureShape::Volume) return sample_slice(image, filter, at, splat(0));
    const Wrap wrap = texture_.sampler.wrap[2];
    if (filter == Filter::Nearest) {
        return sample_slice(image, filter, at, nearest_texel(at[2], wrap, image.depth));
    }
    const TexelPair z = surrounding_texels(at[2], wrap, image.depth);
    return lerp(sample_slice(image, filter, at, z.low), sample_slice(image, filter, at, z.high),
                z.weight);
}

[[gnu::flatten]] Rgba4 ImageFilter::sample_slice(const Image& image, Filter filter,
                                                 const Coordinates& at, Int4 z) const {
    const auto& wrap = texture_.sampler.wrap;
    if (format_.encoding != Encoding::Packed) {
        return filter_plane(image, filter, wrap, at,
                            [&](Int4 x, Int4 y) { return decode_texels(image, x, y, z); });
    }
    const Int4 slice_offset = z * image.slice_pitch;
    return codec_.normalize(with_pixel_size(format_.bytes, [&](auto size) {
        return filter_plane(image, filter, wrap, at, [&](Int4 x, Int4 y) {
            const Int4 offset = slice_offset + y * image.row_pitch + x * size();
            const auto word = [&](int lane) { return load_word<size>(image.data + offset[lane]); };
            return codec_.extract(Uint4{word(0), word(1), word(2), word(3)});
        });
    }));
}

[[gnu::noinline]] Rgba4 ImageFilter::decode_texels(const Image& image, Int4 x, Int4 y,
                                                   Int4 z) const {
    Rgba4 texels{};
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        const Color texel = format_.encoding == Encoding::PlanarYuv
                                ? read_planar_yuv(image, texture_.chroma, x[lane], y[lane])
                                : read_texel(image, x[lane], y[lane], z[lane]);
        for (int c = 0; c < 4; ++c) texels[c][lane] = texel[c];
    }
    return texels;
}

}  // namespace k17::gpu
