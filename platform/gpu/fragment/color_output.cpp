// The last step of a pixel: from the program's colour to the word in the target.
#include "fragment/color_output.h"

namespace k17::gpu {
namespace {

// Bit 3 of the table is the result where source and destination are both set, bit 0 where neither
// is.
Uint4 apply_logic(std::uint8_t table, Uint4 source, Uint4 stored) {
    const auto row = [table](int index) { return table >> index & 1 ? ~0u : 0u; };
    return (source & stored & row(3)) | (source & ~stored & row(2)) | (~source & stored & row(1)) |
           (~source & ~stored & row(0));
}

}  // namespace

ColorUnit::ColorUnit(const ColorState& state, const Image& target)
    : state_(state), target_(target), codec_(format_info(target.format)) {
    const FormatInfo& format = format_info(target.format);
    if (!target.empty() && format.encoding == Encoding::Packed && !is_depth(target.format)) {
        written_bits_ = written_bits(format, state.write_mask);
    }
}

inline Float4 ColorUnit::factor(BlendFactor which, int channel, const Rgba4& source,
                                const Rgba4& stored) const {
    const auto code = static_cast<unsigned>(which);
    Float4 value{};
    switch (static_cast<BlendFactor>(code & ~kBlendOneMinus)) {
    case BlendFactor::SourceColor:
        value = source[channel];
        break;
    case BlendFactor::SourceAlpha:
        value = source[kAlphaChannel];
        break;
    case BlendFactor::DestinationColor:
        value = stored[channel];
        break;
    case BlendFactor::DestinationAlpha:
        value = stored[kAlphaChannel];
        break;
    case BlendFactor::ConstantColor:
        value = splat(state_.blend_constant[channel]);
        break;
    case BlendFactor::ConstantAlpha:
        value = splat(state_.blend_constant[kAlphaChannel]);
        break;
    case BlendFactor::SourceAlphaSaturate:
        value = channel == kAlphaChannel ? splat(1.0f)
                                         : min(source[kAlphaChannel], 1.0f - stored[kAlphaChannel]);
        break;
    default:
        break;
    }
    return code & kBlendOneMinus ? 1.0f - value : value;
}

inline Float4 ColorUnit::blend(const BlendEquation& equation, int channel, const Rgba4& source,
                               const Rgba4& stored) const {
    if (equation.operation == BlendOp::Min) return min(source[channel], stored[channel]);
    if (equation.operation == BlendOp::Max) return max(source[channel], stored[channel]);
    const Float4 incoming = source[channel] * factor(equation.source, channel, source, stored);
    const Float4 kept = stored[channel] * factor(equation.destination, channel, source, stored);
    if (equation.operation == BlendOp::Add) return saturate(incoming + kept);
    return saturate(equation.operation == BlendOp::Subtract ? incoming - kept : kept - incoming);
}

[[gnu::flatten]] void ColorUnit::write(int x, int y, int sample, QuadMask lanes,
                                       const Rgba4& color) const {
    if (!state_.blend && !state_.logic && written_bits_ == ~0u) {
        return target_.store(x, y, sample, lanes, codec_.pack(color));
    }
    const Uint4 old_words = target_.load(x, y, sample, lanes);
    Uint4 words;
    if (state_.logic) {
        words = apply_logic(state_.logic_table, codec_.pack(color), old_words) | codec_.pack({});
    } else if (state_.blend) {
        const Rgba4 stored = codec_.normalize(codec_.extract(old_words));
        words =
            codec_.pack({blend(state_.rgb, 0, color, stored), blend(state_.rgb, 1, color, stored),
                         blend(state_.rgb, 2, color, stored),
                         blend(state_.alpha, kAlphaChannel, color, stored)});
    } else {
        words = codec_.pack(color);
    }
    target_.store(x, y, sample, lanes, (words & written_bits_) | (old_words & ~written_bits_));
}

}  // namespace k17::gpu
