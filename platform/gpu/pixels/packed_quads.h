// Four pixels of a Packed format at once: in memory, as words, and as channels.
#pragma once

#include <cstring>

#include "gpu/bypass.h"
#include "gpu/image.h"
#include "quad.h"

namespace k17::gpu {

class PackedCodec {
public:
    explicit PackedCodec(const FormatInfo& format);

    // Channels as they are stored, from 0 to their largest value. They can be filtered like this,
    // which leaves one normalize() to do instead of one for each tap.
    Rgba4 extract(Uint4 words) const {
        return {channel(words, 0), channel(words, 1), channel(words, 2), channel(words, 3)};
    }

    Rgba4 normalize(const Rgba4& steps) const {
        return {steps[0] / divisor_[0], steps[1] / divisor_[1], steps[2] / divisor_[2],
                steps[kAlphaChannel] / divisor_[kAlphaChannel] + missing_alpha_};
    }

    // Channels must lie within 0 to 1.
    Uint4 pack(const Rgba4& color) const {
        return padding_ | place(color, 0) | place(color, 1) | place(color, 2) | place(color, 3);
    }

private:
    Float4 channel(Uint4 words, int c) const {
        return to_float(as_signed((words >> shift_[c]) & mask_[c]));
    }

    Uint4 place(const Rgba4& color, int c) const {
        return as_unsigned(truncate(color[c] * stored_steps_[c] + 0.5f)) << shift_[c];
    }

    std::array<std::uint32_t, 4> shift_;
    std::array<Uint4, 4> mask_;
    Rgba4 divisor_;
    Rgba4 stored_steps_;
    Float4 missing_alpha_;
    Uint4 padding_;
};

inline PackedCodec::PackedCodec(const FormatInfo& format)
    : missing_alpha_(splat(format.channels[kAlphaChannel].bits ? 0.0f : 1.0f)),
      padding_(splat(~0u)) {
    for (int c = 0; c < 4; ++c) {
        const Channel stored = format.encoding == Encoding::Packed ? format.channels[c] : Channel{};
        const auto steps = static_cast<float>(stored.max());
        shift_[c] = stored.shift;
        mask_[c] = splat(stored.max());
        divisor_[c] = splat(stored.bits ? steps : 1.0f);
        stored_steps_[c] = splat(format.stores(c) ? steps : 0.0f);
        padding_ &= ~(stored.max() << stored.shift);
    }
}

template <int Bytes>
std::uint32_t load_word(const std::byte* pixel) {
    std::uint32_t word = 0;
    std::memcpy(&word, pixel, Bytes);
    return word;
}

// Calls `action` with the size as a compile-time constant, which makes each access one instruction.
template <class Action>
[[gnu::always_inline]] inline auto with_pixel_size(int bytes, Action action) {
    if (bytes == 4) return action(std::integral_constant<int, 4>{});
    if (bytes == 2) return action(std::integral_constant<int, 2>{});
    if (bytes == 1) return action(std::integral_constant<int, 1>{});
    return action(std::integral_constant<int, 3>{});
}

// Reads and writes the quads of a render target. Only the lanes of a mask are touched, since the
// others may lie outside the image.
class QuadAccess {
public:
    explicit QuadAccess(const Image& image)
        : image_(image),
          bytes_(format_info(image.format).bytes),
          whole_by_rows_(::gpu::bypass().whole_quad_access ? kNoMask : kWholeQuad) {}

    Format format() const { return image_.format; }

    Uint4 load(int x, int y, int sample, QuadMask lanes) const {
        return with_pixel_size(bytes_, [&](auto size) { return load(size, x, y, sample, lanes); });
    }

    void store(int x, int y, int sample, QuadMask lanes, Uint4 words) const {
        with_pixel_size(bytes_, [&](auto size) { store(size, x, y, sample, lanes, words); });
    }

    // The same for a caller that knows the size of a pixel at compile time.
    template <int Bytes>
    Uint4 load(std::integral_constant<int, Bytes>, int x, int y, int sample, QuadMask lanes) const {
        if (lanes == whole_by_rows_) return load_rows<Bytes>(pixel(x, y, sample, 0, Bytes));
        const auto word = [&](int lane) {
            return lanes >> lane & 1 ? load_word<Bytes>(pixel(x, y, sample, lane, Bytes)) : 0;
        };
        return Uint4{word(0), word(1), word(2), word(3)};
    }

    template <int Bytes>
    void store(std::integral_constant<int, Bytes>, int x, int y, int sample, QuadMask lanes,
               Uint4 words) const {
        const QuadAccess self = *this;  // byte stores could alias the members otherwise
        if (lanes == whole_by_rows_) {
            return self.store_rows<Bytes>(self.pixel(x, y, sample, 0, Bytes), words);
        }
        const auto put = [&](int lane) {
            const std::uint32_t word = words[lane];
            if (lanes >> lane & 1) std::memcpy(self.pixel(x, y, sample, lane, Bytes), &word, Bytes);
        };
        put(0), put(1), put(2), put(3);
    }

private:
    // The pixels of a whole quad lie in pairs, one in each of two rows.
    template <int Bytes>
    Uint4 load_rows(const std::byte* upper) const {
        const std::byte* lower = upper + image_.row_pitch;
        if constexpr (Bytes == 4) {
            Uint4 words;
            std::memcpy(&words, upper, 2 * Bytes);
            std::memcpy(reinterpret_cast<std::byte*>(&words) + 2 * Bytes, lower, 2 * Bytes);
            return words;
        } else {
            return Uint4{load_word<Bytes>(upper), load_word<Bytes>(upper + Bytes),
                         load_word<Bytes>(lower), load_word<Bytes>(lower + Bytes)};
        }
    }

    template <int Bytes>
    void store_rows(std::byte* upper, Uint4 words) const {
        std::byte* lower = upper + image_.row_pitch;
        if constexpr (Bytes == 4) {
            std::memcpy(upper, &words, 2 * Bytes);
            std::memcpy(lower, reinterpret_cast<const std::byte*>(&words) + 2 * Bytes, 2 * Bytes);
        } else {
            const std::uint32_t each[] = {words[0], words[1], words[2], words[3]};
            std::memcpy(upper, &each[0], Bytes);
            std::memcpy(upper + Bytes, &each[1], Bytes);
            std::memcpy(lower, &each[2], Bytes);
            std::memcpy(lower + Bytes, &each[3], Bytes);
        }
    }

    std::byte* pixel(int x, int y, int sample, int lane, int size) const {
        return image_.row(y + lane / 2, sample) + (x + lane % 2) * size;
    }

    Image image_;
    int bytes_;
    // The lanes of a quad that is loaded and stored by its two rows at once: the whole quad, or
    // a mask that no quad has where that is turned off, so that the choice is one comparison.
    QuadMask whole_by_rows_;
    static constexpr QuadMask kNoMask = ~QuadMask{0};
};

}  // namespace k17::gpu
