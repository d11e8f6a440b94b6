// The last step of a pixel: from the program's colour to the word in the target.
//
// The usual blend equations have functions of their own, made from the general code with the
// equation fixed at compile time, so that they give exactly its results.
#include "fragment/color_output.h"

#include "gpu/bypass.h"

namespace k17::gpu {
namespace {

// Bit 3 of the table is the result where source and destination are both set, bit 0 where neither
// is.
Uint4 apply_logic(std::uint8_t table, Uint4 source, Uint4 stored) {
    const auto row = [table](int index) { return table >> index & 1 ? ~0u : 0u; };
    return (source & stored & row(3)) | (source & ~stored & row(2)) | (~source & stored & row(1)) |
           (~source & ~stored & row(0));
}

// A BlendEquation known at compile time; it reads like one.
template <BlendOp Operation, BlendFactor Source, BlendFactor Destination>
struct FixedEquation {
    static constexpr BlendOp operation = Operation;
    static constexpr BlendFactor source = Source;
    static constexpr BlendFactor destination = Destination;
};

using enum BlendFactor;
using SourceOver = FixedEquation<BlendOp::Add, SourceAlpha, OneMinusSourceAlpha>;
using PremultipliedOver = FixedEquation<BlendOp::Add, One, OneMinusSourceAlpha>;
using Additive = FixedEquation<BlendOp::Add, One, One>;
using AdditiveByAlpha = FixedEquation<BlendOp::Add, SourceAlpha, One>;

template <class Equation>
bool is(const BlendEquation& equation) {
    return equation.operation == Equation::operation && equation.source == Equation::source &&
           equation.destination == Equation::destination;
}

[[gnu::always_inline]] inline Float4 factor(const ColorState& state, BlendFactor which, int channel,
                                            const Rgba4& source, const Rgba4& stored) {
    const auto code = static_cast<unsigned>(which);
    Float4 value{};
    switch (static_cast<BlendFactor>(code & ~kBlendOneMinus)) {
    case SourceColor:
        value = source[channel];
        break;
    case SourceAlpha:
        value = source[kAlphaChannel];
        break;
    case DestinationColor:
        value = stored[channel];
        break;
    case DestinationAlpha:
        value = stored[kAlphaChannel];
        break;
    case ConstantColor:
        value = splat(state.blend_constant[channel]);
        break;
    case ConstantAlpha:
        value = splat(state.blend_constant[kAlphaChannel]);
        break;
    case SourceAlphaSaturate:
        value = channel == kAlphaChannel ? splat(1.0f)
                                         : min(source[kAlphaChannel], 1.0f - stored[kAlphaChannel]);
        break;
    default:
        break;
    }
    return code & kBlendOneMinus ? 1.0f - value : value;
}

// `equation` is a BlendEquation or a FixedEquation.
template <class Equation>
[[gnu::always_inline]] inline Float4 blend_channel(const ColorState& state,
                                                   const Equation& equation, int channel,
                                                   const Rgba4& source, const Rgba4& stored) {
    if (equation.operation == BlendOp::Min) return min(source[channel], stored[channel]);
    if (equation.operation == BlendOp::Max) return max(source[channel], stored[channel]);
    const Float4 incoming =
        source[channel] * factor(state, equation.source, channel, source, stored);
    const Float4 kept =
        stored[channel] * factor(state, equation.destination, channel, source, stored);
    if (equation.operation == BlendOp::Add) return saturate(incoming + kept);
    return saturate(equation.operation == BlendOp::Subtract ? incoming - kept : kept - incoming);
}

// Stands for the state's own equations, or the target's pixel size, where no fixed one fits.
struct FromState {};

}  // namespace

ColorUnit::ColorUnit(const ColorState& state, const Image& target)
    : state_(state), target_(target), codec_(format_info(target.format)) {
    const FormatInfo& format = format_info(target.format);
    if (!target.empty() && format.encoding == Encoding::Packed && !is_depth(target.format)) {
        written_bits_ = written_bits(format, state.write_mask);
    }
    const ::gpu::Bypass& off = ::gpu::bypass();
    stores_whole_words_ = written_bits_ == ~0u && !off.full_write_mask;
    const Writers chosen = choose_write(off);
    write_ = chosen.quad;
    write_quads_ = chosen.batch;
}

template <ColorUnit::Write Each>
[[gnu::flatten]] void ColorUnit::write_each(std::span<const QuadOrigin> quads,
                                            const QuadMask* lanes, const Vec4Lanes& colors) const {
    for (std::size_t i = 0; i < quads.size(); ++i) {
        if (lanes[i] == 0) continue;
        const int first = static_cast<int>(i) * kQuadLanes;
        const auto channel = [&](int c) { return saturate(load_quad(colors[c], first)); };
        (this->*Each)(quads[i].x, quads[i].y, 0, lanes[i],
                      Rgba4{channel(0), channel(1), channel(2), channel(3)});
    }
}

// By the size of the target's pixels too, which makes their loads and stores single instructions.
template <class RgbEquation, class AlphaEquation>
ColorUnit::Writers ColorUnit::choose_blend(bool sized) const {
    switch (sized ? format_info(target_.format()).bytes : 0) {
    case 4:
        return writers<&ColorUnit::blend<RgbEquation, AlphaEquation, Fixed<4>>>();
    case 2:
        return writers<&ColorUnit::blend<RgbEquation, AlphaEquation, Fixed<2>>>();
    default:
        return writers<&ColorUnit::blend<RgbEquation, AlphaEquation, FromState>>();
    }
}

ColorUnit::Writers ColorUnit::choose_replace(bool sized) const {
    switch (sized ? format_info(target_.format()).bytes : 0) {
    case 4:
        return writers<&ColorUnit::replace<Fixed<4>>>();
    case 2:
        return writers<&ColorUnit::replace<Fixed<2>>>();
    default:
        return writers<&ColorUnit::replace<FromState>>();
    }
}

template <class Size>
[[gnu::always_inline]] inline Uint4 ColorUnit::load(int x, int y, int sample,
                                                    QuadMask lanes) const {
    if constexpr (std::is_same_v<Size, FromState>) {
        return target_.load(x, y, sample, lanes);
    } else {
        return target_.load(Size{}, x, y, sample, lanes);
    }
}

template <class Size>
[[gnu::always_inline]] inline void ColorUnit::store(int x, int y, int sample, QuadMask lanes,
                                                    Uint4 words) const {
    if constexpr (std::is_same_v<Size, FromState>) {
        target_.store(x, y, sample, lanes, words);
    } else {
        target_.store(Size{}, x, y, sample, lanes, words);
    }
}

ColorUnit::Writers ColorUnit::choose_write(const ::gpu::Bypass& off) const {
    const bool sized = !off.sized_color_stores;
    // Plain stores serve only unblended writes that change every bit; merge() keeps the others.
    if (state_.logic || (!state_.blend && (off.replace_stores || written_bits_ != ~0u)))
        return writers<&ColorUnit::merge>();
    if (!state_.blend) return choose_replace(sized);
    // The fixed blends serve only equations shared by colour and alpha.
    if (off.fixed_blend || state_.rgb.operation != state_.alpha.operation ||
        state_.rgb.source != state_.alpha.source ||
        state_.rgb.destination != state_.alpha.destination) {
        return choose_blend<FromState, FromState>(sized);
    }
    if (is<SourceOver>(state_.rgb)) return choose_blend<SourceOver, SourceOver>(sized);
    if (is<PremultipliedOver>(state_.rgb))
        return choose_blend<PremultipliedOver, PremultipliedOver>(sized);
    if (is<Additive>(state_.rgb)) return choose_blend<Additive, Additive>(sized);
    if (is<AdditiveByAlpha>(state_.rgb))
        return choose_blend<AdditiveByAlpha, AdditiveByAlpha>(sized);
    return choose_blend<FromState, FromState>(sized);
}

template <class Size>
[[gnu::flatten]] void ColorUnit::replace(int x, int y, int sample, QuadMask lanes,
                                         const Rgba4& color) const {
    store<Size>(x, y, sample, lanes, codec_.pack(color));
}

template <class RgbEquation, class AlphaEquation, class Size>
[[gnu::flatten]] void ColorUnit::blend(int x, int y, int sample, QuadMask lanes,
                                       const Rgba4& color) const {
    const auto fixed_or = [](auto fixed, const auto& bound) {
        if constexpr (std::is_same_v<decltype(fixed), FromState>) {
            return bound;
        } else {
            return fixed;
        }
    };
    const auto rgb = fixed_or(RgbEquation{}, state_.rgb);
    const auto alpha = fixed_or(AlphaEquation{}, state_.alpha);
    const Uint4 old_words = load<Size>(x, y, sample, lanes);
    const Rgba4 stored = codec_.normalize(codec_.extract(old_words));
    const Uint4 words = codec_.pack({blend_channel(state_, rgb, 0, color, stored),
                                     blend_channel(state_, rgb, 1, color, stored),
                                     blend_channel(state_, rgb, 2, color, stored),
                                     blend_channel(state_, alpha, kAlphaChannel, color, stored)});
    if (stores_whole_words_) return store<Size>(x, y, sample, lanes, words);
    store<Size>(x, y, sample, lanes, (words & written_bits_) | (old_words & ~written_bits_));
}

// Logic operations, which take the place of blending, and unblended writes that keep some channels.
[[gnu::flatten]] void ColorUnit::merge(int x, int y, int sample, QuadMask lanes,
                                       const Rgba4& color) const {
    const Uint4 old_words = target_.load(x, y, sample, lanes);
    const Uint4 words =
        state_.logic
            ? apply_logic(state_.logic_table, codec_.pack(color), old_words) | codec_.pack({})
            : codec_.pack(color);
    target_.store(x, y, sample, lanes, (words & written_bits_) | (old_words & ~written_bits_));
}

}  // namespace k17::gpu
