// Every coordinate, however wild, is folded into the image here; that is what bounds the fetches.
//
// The common formats, filters and wraps of flat images have paths of their own. Each does the
// general path's arithmetic on the same texels, mostly as its very code with the layout, the filter
// and the wraps fixed at compile time, so that it gives the same results to the bit, only sooner.
#include "sampler/image_filter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "gpu/bypass.h"
#include "pixels/format_table.h"
#include "pixels/yuv.h"

namespace k17::gpu {
namespace {

Float4 fraction(Float4 value) {
    constexpr float kWholeNumbersOnly = 0x1p23f;
    const Float4 limited = clamp(value, -kWholeNumbersOnly, kWholeNumbersOnly);
    return limited - to_float(floor_to_int(limited));
}

// From 0 to `size`, in texels. `wrap` is a Wrap, or one fixed at compile time.
template <class WrapMode>
[[gnu::always_inline]] inline Float4 fold(Float4 coordinate, WrapMode wrap, int size) {
    const auto scale = static_cast<float>(size);
    if (wrap == Wrap::Clamp) return saturate(coordinate) * scale;
    if (wrap == Wrap::Repeat) return fraction(coordinate) * scale;
    const Float4 phase = fraction(coordinate * 0.5f) * 2.0f;
    return min(phase, 2.0f - phase) * scale;
}

// How a path finds the rows' byte offsets from the first and the nearest texels, for an image of
// any size or for one whose rows all lie within 2^24 bytes and whose sides are at most 2^24 texels.
// Then floats hold every offset and the last texel exactly, and their products and minima take
// fewer instructions than those of 32-bit lanes on some vector units.
struct AnyImage {
    static Int4 row_offset(Int4 row, std::int32_t pitch) { return row * pitch; }
    // `folded` lies from 0 to `size`.
    static Int4 nearest(Float4 folded, int size) { return min(truncate(folded), splat(size - 1)); }
};
struct SmallImage {
    static Int4 row_offset(Int4 row, std::int32_t pitch) {
        return truncate(to_float(row) * static_cast<float>(pitch));
    }
    static Int4 nearest(Float4 folded, int size) {
        return truncate(min(folded, splat(static_cast<float>(size - 1))));
    }
};

bool is_small(const Image& image) {
    constexpr std::int64_t kExactInFloat = std::int64_t{1} << 24;
    return std::abs(std::int64_t{image.row_pitch}) * image.height <= kExactInFloat &&
           image.width <= kExactInFloat && image.height <= kExactInFloat;
}

template <class WrapMode, class Sizes = AnyImage>
[[gnu::always_inline]] inline Int4 nearest_texel(Float4 coordinate, WrapMode wrap, int size,
                                                 Sizes = {}) {
    return Sizes::nearest(fold(coordinate, wrap, size), size);
}

struct TexelPair {
    Int4 low;
    Int4 high;
    Float4 weight;  // of `high`
};

template <class WrapMode>
[[gnu::always_inline]] inline TexelPair surrounding_texels(Float4 coordinate, WrapMode wrap,
                                                           int size) {
    const Float4 position = fold(coordinate, wrap, size) + 0.5f;
    const Int4 high = truncate(position);
    // A texel before the first is the last, or the first again; one past the last is the first,
    // or the last again. The comparisons give -1 where they hold, which the sums use.
    const Int4 before_first = high == 0;
    const Int4 past_last = high == size;
    if (wrap == Wrap::Repeat) {
        return {high - 1 + (before_first & splat(size)), high & ~past_last,
                position - to_float(high)};
    }
    return {high - 1 - before_first, high + past_last, position - to_float(high)};
}

// `fetch` gives the texels at a column and row for each lane. The filter and the wraps may be
// fixed at compile time.
template <class FilterMode, class WrapX, class WrapY, class Fetch, class Sizes = AnyImage>
[[gnu::always_inline]] inline Rgba4 filter_plane(const Image& image, FilterMode filter,
                                                 WrapX wrap_x, WrapY wrap_y, const Coordinates& at,
                                                 Fetch fetch, Sizes sizes = {}) {
    if (filter == Filter::Nearest) {
        return fetch(nearest_texel(at[0], wrap_x, image.width, sizes),
                     nearest_texel(at[1], wrap_y, image.height, sizes));
    }
    const TexelPair x = surrounding_texels(at[0], wrap_x, image.width);
    const TexelPair y = surrounding_texels(at[1], wrap_y, image.height);
    return lerp(lerp(fetch(x.low, y.low), fetch(x.high, y.low), x.weight),
                lerp(fetch(x.low, y.high), fetch(x.high, y.high), x.weight), y.weight);
}

// Loads a word at each of four byte offsets from `data`.
template <int Bytes>
[[gnu::always_inline]] inline Uint4 gather_words(const std::byte* data, Int4 offset) {
    return Uint4{load_word<Bytes>(data + offset[0]), load_word<Bytes>(data + offset[1]),
                 load_word<Bytes>(data + offset[2]), load_word<Bytes>(data + offset[3])};
}

// Filters the channels of a Packed image as they are stored, and normalizes the result once.
// `codec` is a PackedCodec or a FixedCodec, and `size` the bytes of a pixel as a constant.
template <class Codec, class Size, class FilterMode, class WrapX, class WrapY,
          class Sizes = AnyImage>
[[gnu::always_inline]] inline Rgba4 filter_packed(const Codec& codec, Size size, const Image& image,
                                                  FilterMode filter, WrapX wrap_x, WrapY wrap_y,
                                                  const Coordinates& at, Int4 slice_offset,
                                                  Sizes sizes = {}) {
    const auto fetch = [&](Int4 x, Int4 y) {
        const Int4 offset = slice_offset + Sizes::row_offset(y, image.row_pitch) + x * size();
        return codec.extract(gather_words<size>(image.data, offset));
    };
    return codec.normalize(filter_plane(image, filter, wrap_x, wrap_y, at, fetch, sizes));
}

// What PackedCodec does for one format, with its layout as constants.
template <Format F>
class FixedCodec {
public:
    static Rgba4 extract(Uint4 words) {
        return {channel<0>(words), channel<1>(words), channel<2>(words), channel<3>(words)};
    }

    static Rgba4 normalize(const Rgba4& steps) {
        constexpr float kMissingAlpha = kLayout.channels[kAlphaChannel].bits ? 0.0f : 1.0f;
        return {steps[0] / divisor<0>(), steps[1] / divisor<1>(), steps[2] / divisor<2>(),
                steps[kAlphaChannel] / divisor<kAlphaChannel>() + kMissingAlpha};
    }

private:
    static constexpr const FormatInfo& kLayout = format_row(F);
    static_assert(kLayout.encoding == Encoding::Packed);

    template <int C>
    static Float4 channel(Uint4 words) {
        constexpr Channel kChannel = kLayout.channels[C];
        return to_float(as_signed((words >> kChannel.shift) & kChannel.max()));
    }

    template <int C>
    static Float4 divisor() {
        constexpr Channel kChannel = kLayout.channels[C];
        return splat(kChannel.bits ? static_cast<float>(kChannel.max()) : 1.0f);
    }
};

// The two texels beside each other in a row that bilinear filtering reads, for each lane, with one
// load a lane. `column` is the left one's, and the right one must lie in the image too.
template <int Bytes, class Sizes>
[[gnu::always_inline]] inline std::array<Uint4, 2> texel_pairs(const Image& image, Int4 column,
                                                               Int4 row) {
    const Int4 offset = Sizes::row_offset(row, image.row_pitch) + column * Bytes;
    if constexpr (Bytes == 4) {
        // Each pair is loaded into a vector of its own and the four joined by shuffles: pairs
        // copied into the halves of one vector in memory would be read back whole before their
        // stores had landed, which stalls the load.
        using WordPair = std::uint32_t __attribute__((vector_size(8)));
        const auto pair = [&](int lane) {
            WordPair words;
            std::memcpy(&words, image.data + offset[lane], sizeof words);
            return words;
        };
        const Uint4 first_two = __builtin_shufflevector(pair(0), pair(1), 0, 1, 2, 3);
        const Uint4 last_two = __builtin_shufflevector(pair(2), pair(3), 0, 1, 2, 3);
        return {__builtin_shufflevector(first_two, last_two, 0, 2, 4, 6),
                __builtin_shufflevector(first_two, last_two, 1, 3, 5, 7)};
    } else {
        static_assert(Bytes == 2);
        const auto pair = [&](int lane) { return load_word<2 * Bytes>(image.data + offset[lane]); };
        const Uint4 pairs{pair(0), pair(1), pair(2), pair(3)};
        return {pairs & 0xFFFFu, pairs >> 16};
    }
}

// Whether each channel of `F` is a byte of its pixel, or absent, so that the texels of a lane can
// be widened to floats together, a byte at a time, rather than a channel of four lanes at a time.
template <Format F>
constexpr bool kByteChannels = [] {
    const FormatInfo& layout = format_row(F);
    if (layout.bytes != 4 || std::endian::native != std::endian::little) return false;
    for (const Channel& channel : layout.channels) {
        if (channel.bits != 0 && (channel.bits != 8 || channel.shift % 8 != 0)) return false;
    }
    return true;
}();

using ByteLanes = std::array<Float4, 4>;  // [lane][byte of a pixel]

// The general path's bilinear filter of the pairs of texels at `column` in rows `rows.low` and
// `rows.high`, for formats of byte channels: the same three blends of the same values, each
// worked out with one lane's four bytes side by side.
template <class Sizes>
[[gnu::always_inline]] inline ByteLanes filter_byte_lanes(const Image& image, Int4 column,
                                                          Float4 across, const TexelPair& rows) {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Halves = std::uint16_t __attribute__((vector_size(16)));
    using WordPair = std::uint32_t __attribute__((vector_size(8)));
    // A byte as the low bits of the float 2^23, which then holds 2^23 plus the byte exactly; a
    // difference of two such is the texels' own, and subtracting 2^23 gives the first's value.
    constexpr std::uint16_t kHighHalfOfTwoTo23 = 0x4B00;
    constexpr float kTwoTo23 = 0x1p23f;
    const Halves high_halves = Halves{} + kHighHalfOfTwoTo23;
    // A row's left and right texels of a lane blended, as lerp() does.
    const auto blend_row = [&](Halves row, Float4 weight) {
        const auto left = reinterpret_cast<Float4>(
            __builtin_shufflevector(row, high_halves, 0, 8, 1, 9, 2, 10, 3, 11));
        const auto right = reinterpret_cast<Float4>(
            __builtin_shufflevector(row, high_halves, 4, 12, 5, 13, 6, 14, 7, 15));
        return (left - kTwoTo23) + (right - left) * weight;
    };
    // The lanes' upper pairs lie at `upper` in the image, their lower pairs at `lower` from
    // `lower_rows`.
    const auto filter_lanes = [&](Int4 upper, const std::byte* lower_rows, Int4 lower) {
        const auto filter_lane = [&](int lane) {
            WordPair upper_pair;
            WordPair lower_pair;
            std::memcpy(&upper_pair, image.data + upper[lane], sizeof upper_pair);
            std::memcpy(&lower_pair, lower_rows + lower[lane], sizeof lower_pair);
            // Zeros interleaved with the bytes widen them to halves of words.
            const auto bytes = reinterpret_cast<Bytes>(
                __builtin_shufflevector(upper_pair, lower_pair, 0, 1, 2, 3));
            const auto top = reinterpret_cast<Halves>(__builtin_shufflevector(
                bytes, Bytes{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
            const auto bottom = reinterpret_cast<Halves>(__builtin_shufflevector(
                bytes, Bytes{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
            const Float4 weight = splat(across[lane]);
            return lerp(blend_row(top, weight), blend_row(bottom, weight),
                        splat(rows.weight[lane]));
        };
        return std::array{filter_lane(0), filter_lane(1), filter_lane(2), filter_lane(3)};
    };
    const Int4 offset = column * 4;
    const Int4 upper = Sizes::row_offset(rows.low, image.row_pitch) + offset;
    // Mostly the lower row is the next one, a pitch on from the upper.
    return whole_quad(rows.high == rows.low + 1)
               ? filter_lanes(upper, image.data + image.row_pitch, upper)
               : filter_lanes(upper, image.data,
                              Sizes::row_offset(rows.high, image.row_pitch) + offset);
}

// The channels of `F` from a vector for each lane of its bytes; `absent` gives the value of a
// channel that the format does not hold.
template <Format F, class Absent>
[[gnu::always_inline]] inline Rgba4 byte_channels(const ByteLanes& lanes, Absent absent) {
    const Float4 low01 = __builtin_shufflevector(lanes[0], lanes[1], 0, 4, 1, 5);
    const Float4 high01 = __builtin_shufflevector(lanes[0], lanes[1], 2, 6, 3, 7);
    const Float4 low23 = __builtin_shufflevector(lanes[2], lanes[3], 0, 4, 1, 5);
    const Float4 high23 = __builtin_shufflevector(lanes[2], lanes[3], 2, 6, 3, 7);
    const std::array<Float4, 4> by_byte{__builtin_shufflevector(low01, low23, 0, 1, 4, 5),
                                        __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
                                        __builtin_shufflevector(high01, high23, 0, 1, 4, 5),
                                        __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
    constexpr const FormatInfo& kLayout = format_row(F);
    const auto channel = [&](int c) {
        const Channel& layout = kLayout.channels[c];
        return layout.bits ? by_byte[layout.shift / 8] : absent(c);
    };
    return {channel(0), channel(1), channel(2), channel(3)};
}

template <Format F, class Sizes>
[[gnu::always_inline]] inline Rgba4 filter_byte_texels(const Image& image, Int4 column,
                                                       Float4 across, const TexelPair& rows) {
    return FixedCodec<F>::normalize(byte_channels<F>(
        filter_byte_lanes<Sizes>(image, column, across, rows), [](int) { return Float4{}; }));
}

// Whether a fixed path of `F` and `filter` can read neighbouring texels by one load.
template <Format F, Filter filter>
constexpr bool kPairsApply = filter == Filter::Linear &&
                             (format_row(F).bytes == 2 || format_row(F).bytes == 4);

// `kPairs` chooses the reads of neighbouring texels by one load where they apply.
template <Format F, Filter filter, Wrap wrap_x, Wrap wrap_y, bool kPairs, class Sizes = AnyImage>
[[gnu::always_inline]] inline Rgba4 sample_fixed(const Image& image, const Coordinates& at) {
    constexpr int kBytes = format_row(F).bytes;
    if constexpr (kPairs && kPairsApply<F, filter>) {
        // Mostly the texels of each row are neighbours, and then one load brings both; the
        // filtering is the general path's own.
        const TexelPair x = surrounding_texels(at[0], Fixed<wrap_x>{}, image.width);
        if (whole_quad(x.high == x.low + 1)) {
            const TexelPair y = surrounding_texels(at[1], Fixed<wrap_y>{}, image.height);
            if constexpr (kByteChannels<F>) {
                return filter_byte_texels<F, Sizes>(image, x.low, x.weight, y);
            }
            const FixedCodec<F> codec;
            const auto [upper_left, upper_right] = texel_pairs<kBytes, Sizes>(image, x.low, y.low);
            const auto [lower_left, lower_right] = texel_pairs<kBytes, Sizes>(image, x.low, y.high);
            return codec.normalize(lerp(
                lerp(codec.extract(upper_left), codec.extract(upper_right), x.weight),
                lerp(codec.extract(lower_left), codec.extract(lower_right), x.weight), y.weight));
        }
    }
    return filter_packed(FixedCodec<F>{}, Fixed<kBytes>{}, image, Fixed<filter>{}, Fixed<wrap_x>{},
                         Fixed<wrap_y>{}, at, splat(0), Sizes{});
}

// Whether `swizzle` only puts the four channels in another order, and if so where each goes.
bool reorders_only(const std::array<Swizzle, 4>& swizzle, Vec4Lanes& out,
                   std::array<Lanes*, 4>& targets) {
    if (swizzle == kIdentitySwizzle) {
        targets = {&out[0], &out[1], &out[2], &out[3]};
        return true;
    }
    targets.fill(nullptr);
    for (int c = 0; c < 4; ++c) {
        const auto source = static_cast<int>(swizzle[c]);
        if (source >= 4 || targets[source]) return false;
        targets[source] = &out[c];
    }
    return true;
}

// The batch path for images of `Sizes`.
template <Format F, Filter filter, Wrap wrap_x, Wrap wrap_y, bool kPairs, class Sizes>
[[gnu::always_inline]] inline void sample_batch(const Image& image, const FlatCoordinates& at,
                                                int begin, int end, Vec4Lanes& out,
                                                const ::gpu::Bypass& bypass) {
    std::array<Lanes*, 4> targets;
    if (bypass.batch_reorder || !reorders_only(at.swizzle, out, targets)) {
        for (int first = begin; first < end; first += kQuadLanes) {
            store_swizzled(
                out, first,
                sample_fixed<F, filter, wrap_x, wrap_y, kPairs, Sizes>(image, at.quad(first)),
                at.swizzle, bypass.identity_swizzle);
        }
        return;
    }
    // `quad` gives the coordinates of the quad at a lane, as at.quad() does.
    const auto each_quad = [&](auto quad) {
        for (int first = begin; first < end; first += kQuadLanes) {
            const Rgba4 color =
                sample_fixed<F, filter, wrap_x, wrap_y, kPairs, Sizes>(image, quad(first));
            store_quad(*targets[0], first, color[0]);
            store_quad(*targets[1], first, color[1]);
            store_quad(*targets[2], first, color[2]);
            store_quad(*targets[3], first, color[3]);
        }
    };
    if (at.lanes[0] && at.lanes[1] && !at.unnormalized && !at.moved) {
        const Lanes& s = *at.lanes[0];
        const Lanes& t = *at.lanes[1];
        return each_quad([&](int first) {
            return Coordinates{load_quad(s, first), load_quad(t, first), Float4{}};
        });
    }
    each_quad([&](int first) { return at.quad(first); });
}

// Flattened, so that the compiler's budget for the file does not decide what the loops inline.
template <Format F, Filter filter, Wrap wrap_x, Wrap wrap_y, bool kPairs>
[[gnu::flatten]] void sample_fixed_batch(const Image& shared, const FlatCoordinates& at, int begin,
                                         int end, Vec4Lanes& out) {
    // A copy of its own, which the stores of the results cannot touch, so that the sizes and the
    // pitch are loaded and spread over the lanes once for the batch rather than for each quad.
    const Image image = shared;
    const ::gpu::Bypass& bypass = ::gpu::bypass();
    if (!bypass.small_image && is_small(image)) {
        return sample_batch<F, filter, wrap_x, wrap_y, kPairs, SmallImage>(image, at, begin, end,
                                                                           out, bypass);
    }
    sample_batch<F, filter, wrap_x, wrap_y, kPairs, AnyImage>(image, at, begin, end, out, bypass);
}

// What ImageFilter::sample_between() does for each quad, with the two images' sizes and pitches
// loaded once, for images of `Sizes`.
template <Format F, Filter filter, Wrap wrap_x, Wrap wrap_y, bool kPairs, class Sizes>
[[gnu::always_inline]] inline void sample_pair_batch(const Image& lower, const Image& upper,
                                                     const FlatCoordinates& at,
                                                     const float* weights, int begin, int end,
                                                     Vec4Lanes& out, bool general) {
    // `quad` gives the coordinates of the quad at a lane, as at.quad() does.
    const auto each_quad = [&](auto quad) {
        const float* weight = weights + begin / kQuadLanes;
        for (int first = begin; first < end; first += kQuadLanes, ++weight) {
            const Coordinates place = quad(first);
            const Rgba4 from = sample_fixed<F, filter, wrap_x, wrap_y, kPairs, Sizes>(lower, place);
            const Rgba4 to = sample_fixed<F, filter, wrap_x, wrap_y, kPairs, Sizes>(upper, place);
            store_swizzled(out, first, lerp(from, to, splat(*weight)), at.swizzle, general);
        }
    };
    if (at.lanes[0] && at.lanes[1] && !at.unnormalized && !at.moved) {
        const Lanes& s = *at.lanes[0];
        const Lanes& t = *at.lanes[1];
        return each_quad([&](int first) {
            return Coordinates{load_quad(s, first), load_quad(t, first), Float4{}};
        });
    }
    each_quad([&](int first) { return at.quad(first); });
}

template <Format F, Filter filter, Wrap wrap_x, Wrap wrap_y, bool kPairs>
[[gnu::flatten]] void sample_fixed_pair(const Image& shared_lower, const Image& shared_upper,
                                        const FlatCoordinates& at, const float* weights, int begin,
                                        int end, Vec4Lanes& out) {
    // Copies of their own, as in sample_fixed_batch().
    const Image lower = shared_lower;
    const Image upper = shared_upper;
    const ::gpu::Bypass& bypass = ::gpu::bypass();
    if (!bypass.small_image && is_small(lower) && is_small(upper)) {
        return sample_pair_batch<F, filter, wrap_x, wrap_y, kPairs, SmallImage>(
            lower, upper, at, weights, begin, end, out, bypass.identity_swizzle);
    }
    sample_pair_batch<F, filter, wrap_x, wrap_y, kPairs, AnyImage>(
        lower, upper, at, weights, begin, end, out, bypass.identity_swizzle);
}

// The paths of one format, filter and pair of wraps, with the reads of texel pairs and without;
// where pairs cannot apply, both are one function.
struct FixedPaths {
    ImageFilter::FixedPath quad;
    ImageFilter::FixedBatchPath batch;
    ImageFilter::FixedPairPath pair;
    ImageFilter::FixedPath quad_unpaired;
    ImageFilter::FixedBatchPath batch_unpaired;
    ImageFilter::FixedPairPath pair_unpaired;
};

template <Format F, Filter filter, Wrap wrap_x, Wrap wrap_y>
constexpr FixedPaths kPaths{sample_fixed<F, filter, wrap_x, wrap_y, kPairsApply<F, filter>>,
                            sample_fixed_batch<F, filter, wrap_x, wrap_y, kPairsApply<F, filter>>,
                            sample_fixed_pair<F, filter, wrap_x, wrap_y, kPairsApply<F, filter>>,
                            sample_fixed<F, filter, wrap_x, wrap_y, false>,
                            sample_fixed_batch<F, filter, wrap_x, wrap_y, false>,
                            sample_fixed_pair<F, filter, wrap_x, wrap_y, false>};

// Indexed by fixed_path_index().
template <Format F>
constexpr std::array<FixedPaths, 8> kFixedPaths = {
    kPaths<F, Filter::Nearest, Wrap::Clamp, Wrap::Clamp>,
    kPaths<F, Filter::Nearest, Wrap::Clamp, Wrap::Repeat>,
    kPaths<F, Filter::Nearest, Wrap::Repeat, Wrap::Clamp>,
    kPaths<F, Filter::Nearest, Wrap::Repeat, Wrap::Repeat>,
    kPaths<F, Filter::Linear, Wrap::Clamp, Wrap::Clamp>,
    kPaths<F, Filter::Linear, Wrap::Clamp, Wrap::Repeat>,
    kPaths<F, Filter::Linear, Wrap::Repeat, Wrap::Clamp>,
    kPaths<F, Filter::Linear, Wrap::Repeat, Wrap::Repeat>,
};

constexpr int fixed_path_index(Filter filter, Wrap wrap_x, Wrap wrap_y) {
    return (filter == Filter::Linear) * 4 + (wrap_x == Wrap::Repeat) * 2 + (wrap_y == Wrap::Repeat);
}

const std::array<FixedPaths, 8>* fixed_paths(Format format) {
    switch (format) {
    case Format::Rgba8888:
        return &kFixedPaths<Format::Rgba8888>;
    case Format::Bgra8888:
        return &kFixedPaths<Format::Bgra8888>;
    case Format::Rgbx8888:
        return &kFixedPaths<Format::Rgbx8888>;
    case Format::Rgb565:
        return &kFixedPaths<Format::Rgb565>;
    case Format::Rgba4444:
        return &kFixedPaths<Format::Rgba4444>;
    case Format::Argb4444:
        return &kFixedPaths<Format::Argb4444>;
    default:
        return nullptr;
    }
}

bool wraps_fixed(Wrap wrap) { return wrap == Wrap::Clamp || wrap == Wrap::Repeat; }

}  // namespace

ImageFilter::ImageFilter(const Texture& texture)
    : texture_(texture), format_(format_info(texture.images[0][0].format)) {
    const auto& wrap = texture.sampler.wrap;
    const ::gpu::Bypass& bypass = ::gpu::bypass();
    const std::array<FixedPaths, 8>* paths = fixed_paths(format_.format);
    if (bypass.fixed_filter || !paths || texture.shape == TextureShape::Volume ||
        !wraps_fixed(wrap[0]) || !wraps_fixed(wrap[1])) {
        codec_.emplace(format_);
        return;
    }
    for (const Filter filter : {Filter::Nearest, Filter::Linear}) {
        const FixedPaths& chosen = (*paths)[fixed_path_index(filter, wrap[0], wrap[1])];
        fixed_[static_cast<int>(filter)] = bypass.texel_pairs ? chosen.quad_unpaired : chosen.quad;
        // Without the batch paths, sample_flat() and sample_between() take the quad's fixed path
        // for each quad.
        if (!bypass.fixed_batch) {
            fixed_batch_[static_cast<int>(filter)] =
                bypass.texel_pairs ? chosen.batch_unpaired : chosen.batch;
            fixed_pair_[static_cast<int>(filter)] =
                bypass.texel_pairs ? chosen.pair_unpaired : chosen.pair;
        }
    }
}

void ImageFilter::sample_flat(const Image& image, Filter filter, const FlatCoordinates& at,
                              int begin, int end, Vec4Lanes& out) const {
    if (const FixedBatchPath path = fixed_batch_[static_cast<int>(filter)]) {
        return path(image, at, begin, end, out);
    }
    // A quad at a time, by the quad's own fixed path where there is one.
    const bool general = ::gpu::bypass().identity_swizzle;
    for (int first = begin; first < end; first += kQuadLanes) {
        store_swizzled(out, first, sample(image, filter, at.quad(first)), at.swizzle, general);
    }
}

[[gnu::noinline]] Rgba4 ImageFilter::sample_levels(const Image* levels, const LevelChoice& choice,
                                                   const Coordinates& at) const {
    const Rgba4 color = sample(levels[choice.level], choice.filter, at);
    if (choice.next == LevelChoice::kNone) return color;
    return lerp(color, sample(levels[choice.next], choice.filter, at), splat(choice.weight));
}

// The fixed paths that sample_between() takes read only formats of whole numbers, whose blends
// are never NaN.
void ImageFilter::blend_quads(const Image* levels, LevelChoice choice, const FlatCoordinates& at,
                              const float* weights, int begin, int end, Vec4Lanes& out) const {
    const bool general = ::gpu::bypass().identity_swizzle;
    for (int first = begin; first < end; first += kQuadLanes) {
        choice.weight = weights[first / kQuadLanes];
        store_swizzled(out, first, sample_levels(levels, choice, at.quad(first)), at.swizzle,
                       general);
    }
}

Rgba4 ImageFilter::sample_generally(const Image& image, Filter filter,
                                    const Coordinates& at) const {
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
        return filter_plane(image, filter, wrap[0], wrap[1], at,
                            [&](Int4 x, Int4 y) { return decode_texels(image, x, y, z); });
    }
    const Int4 slice_offset = z * image.slice_pitch;
    return with_pixel_size(format_.bytes, [&](auto size) {
        if (codec_)
            return filter_packed(*codec_, size, image, filter, wrap[0], wrap[1], at, slice_offset);
        return filter_packed(PackedCodec(format_), size, image, filter, wrap[0], wrap[1], at,
                             slice_offset);
    });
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
