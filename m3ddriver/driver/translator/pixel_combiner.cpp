// One texture stage: an instruction for the colour lanes and one for alpha.
#include "translator/cache.h"

namespace k17::d3dm {
namespace {

using il::Opcode;

// The sources of an operation, as numbers of the stage's arguments.
struct Operation {
    Opcode opcode = Opcode::Unknown;
    std::string_view arguments;
    bool last_is_signed = false;  // less one half
};

constexpr Operation kSelect1{Opcode::Move, "1"};
constexpr Operation kSelect2{Opcode::Move, "2"};
constexpr Operation kMultiply{Opcode::Mul, "12"};
constexpr Operation kAdd{Opcode::Add, "12"};
constexpr Operation kAddSigned{Opcode::Add, "12", true};
constexpr Operation kBlend{Opcode::Lerp, "012"};
constexpr Operation kSubtract{Opcode::Sub, "12"};
constexpr Operation kMultiplyAdd{Opcode::MulAdd, "120"};

// One entry for every value that a key's operation field can hold, so that any code reads inside.
constexpr size_t codes_of(const stage_key::Half& half) {
    return size_t{1} << half.operation.bits.width;
}

// By ColorCode and by AlphaCode. The dot product is written apart.
constexpr Operation kColorOperations[codes_of(stage_key::kColor)] = {
    kSelect1, kMultiply, kAdd, kAddSigned, kBlend, kSubtract, {}, {}, kSelect2, kMultiplyAdd};
constexpr Operation kAlphaOperations[codes_of(stage_key::kAlpha)] = {
    kSelect1, kMultiply, kAdd, kAddSigned, kBlend, kSubtract, kSelect2, kMultiplyAdd};

enum class Channels { Color, Alpha };

// The selects of the lanes that are not computed stay at x.
il::Token selecting(Channels channels, il::Select x, il::Select y, il::Select z, il::Select w) {
    constexpr il::Select kUnused = il::Select::X;
    return channels == Channels::Color ? il::SourceModifier(x, y, z, kUnused)
                                       : il::SourceModifier(kUnused, kUnused, kUnused, w);
}

class StageWriter {
public:
    StageWriter(fft_pixel_program& program, uint32_t stage, fft_register current, Channels channels)
        : program_(program),
          stage_(stage),
          current_(current),
          channels_(channels),
          fields_(channels == Channels::Color ? stage_key::kColor : stage_key::kAlpha),
          arguments_{encode_argument(0), encode_argument(1), encode_argument(2)} {}

    uint32_t code() const { return key().get(fields_.operation); }

    void write(const Operation& operation) {
        if (operation.last_is_signed) arguments_[2] = biased(arguments_[2]);
        const il::Scale scale = scale_code() == ScaleCode::Times2   ? il::Scale::Times2
                                : scale_code() == ScaleCode::Times4 ? il::Scale::Times4
                                                                    : il::Scale::None;
        fft_emit(program_, il::InstructionToken(operation.opcode), {result(scale)});
        for (const char digit : operation.arguments)
            fft_emit_operand(program_, arguments_[digit - '0']);
    }

    // (a - 1/2) . (b - 1/2) is a quarter of the signed product, which alpha receives too.
    void write_dot_product() {
        fft_source first = biased(arguments_[1]);
        if (scale_code() == ScaleCode::Unset || scale_code() == ScaleCode::Times4)
            first = first.with(il::src::kTimesTwo(1));
        const il::Scale scale =
            scale_code() == ScaleCode::Times1 ? il::Scale::Times4 : il::Scale::Times8;
        fft_emit(program_, il::InstructionToken(Opcode::Dot3),
                 {result(scale), first, biased(arguments_[2])});
        const fft_operand& product = program_.op_stage[stage_];
        fft_emit_mov(program_, product.lanes("w"), product["xxxx"]);
    }

private:
    const fft_stage_key& key() const { return program_.key.stage[stage_]; }
    ScaleCode scale_code() const { return static_cast<ScaleCode>(key().get(fields_.scale)); }

    fft_dest result(il::Scale scale) const {
        const Lanes lanes = channels_ == Channels::Color ? Lanes("xyz") : Lanes("w");
        return program_.op_stage[stage_].lanes(lanes).saturated(scale);
    }

    il::Token own_lanes() const {
        using enum il::Select;
        return selecting(channels_, X, Y, Z, W);
    }
    il::Token splat(il::Select select) const {
        return selecting(channels_, select, select, select, select);
    }

    fft_source biased(fft_source source) const {
        return source.with((source.has_modifier() ? 0 : own_lanes()) | il::src::kBias(1));
    }

    // A disabled half of a stage still moves its first argument, which may name a texture that is
    // not sampled. It then passes the current colour on.
    fft_register sample_of(uint32_t stage) const {
        const fft_operand& texel = program_.op_texture[stage];
        return texel.computed() ? texel.whole() : current_;
    }

    fft_register register_of(Selector selector) {
        switch (selector) {
        case Selector::Texture:
            return sample_of(stage_);
        case Selector::Constant:
            program_.constant_used[stage_] = program_.uses_constants = true;
            return constant_register(program_.c_stage[stage_]);
        case Selector::Diffuse:
        case Selector::Zero:
        case Selector::One:
            return kDiffuseInput;
        case Selector::Current:
            return current_;
        case Selector::Specular:
            return kSpecularInput;
        default:
            const uint32_t stage =
                static_cast<uint32_t>(selector) - static_cast<uint32_t>(Selector::FirstSample);
            return stage < program_.cache->max_stages ? sample_of(stage) : fft_register{};
        }
    }

    fft_source encode_argument(int number) {
        const auto selector = static_cast<Selector>(key().get(fields_.selectors[number]));
        const uint32_t modifiers = key().get(fields_.modifiers[number]);
        const bool complemented = modifiers & kComplemented;
        const fft_register reg = register_of(selector);
        const fft_source plain{{il::RegisterToken(reg.type, reg.number), 0}};

        if (selector == Selector::Zero || selector == Selector::One) {
            const bool one = (selector == Selector::One) != complemented;
            return plain.with(splat(one ? il::Select::One : il::Select::Zero));
        }
        if (modifiers == 0) return plain;
        return plain.with((modifiers & kAlphaReplicated ? splat(il::Select::W) : own_lanes()) |
                          il::src::kInvert(complemented));
    }

    fft_pixel_program& program_;
    const uint32_t stage_;
    const fft_register current_;
    const Channels channels_;
    const stage_key::Half& fields_;
    std::array<fft_source, 3> arguments_;
};

}  // namespace

void fft_pixel_combine_stage(fft_pixel_program& program, uint32_t s, fft_register current) {
    StageWriter color(program, s, current, Channels::Color);
    if (static_cast<ColorCode>(color.code()) == ColorCode::Dot3) return color.write_dot_product();
    color.write(kColorOperations[color.code()]);

    StageWriter alpha(program, s, current, Channels::Alpha);
    alpha.write(kAlphaOperations[alpha.code()]);
}

}  // namespace k17::d3dm
