// From a context's stage, specular and fog state to the key of its pixel program.
#include <algorithm>

#include "context.h"
#include "matrix.h"

namespace k17::d3dm {
namespace {

// How an operation is brought to one that the combiners have.
enum class Rewrite {
    None,
    AddSmooth,      // a + (1 - a) b
    Premultiplied,  // a + (1 - texture alpha) b
    BlendByDiffuse,
    BlendByTexture,
    BlendByFactor,
};

struct OperationRule {
    StageOperation operation;
    ColorCode color;
    AlphaCode alpha;
    ScaleCode scale = ScaleCode::Times1;
    Rewrite rewrite = Rewrite::None;
};

using Op = StageOperation;
constexpr ScaleCode kUnscaled = ScaleCode::Times1;

constexpr OperationRule kRules[] = {
    {Op::Disable, ColorCode::Select1, AlphaCode::Select1},
    {Op::SelectArgument1, ColorCode::Select1, AlphaCode::Select1},
    {Op::SelectArgument2, ColorCode::Select2, AlphaCode::Select2},
    {Op::Modulate, ColorCode::Multiply, AlphaCode::Multiply},
    {Op::Modulate2x, ColorCode::Multiply, AlphaCode::Multiply, ScaleCode::Times2},
    {Op::Modulate4x, ColorCode::Multiply, AlphaCode::Multiply, ScaleCode::Times4},
    {Op::Add, ColorCode::Add, AlphaCode::Add},
    {Op::AddSigned, ColorCode::AddSigned, AlphaCode::AddSigned},
    {Op::AddSigned2x, ColorCode::AddSigned, AlphaCode::AddSigned, ScaleCode::Times2},
    {Op::Subtract, ColorCode::Subtract, AlphaCode::Subtract},
    {Op::AddSmooth, ColorCode::MultiplyAdd, AlphaCode::MultiplyAdd, kUnscaled, Rewrite::AddSmooth},
    {Op::BlendDiffuseAlpha, ColorCode::Blend, AlphaCode::Blend, kUnscaled, Rewrite::BlendByDiffuse},
    {Op::BlendTextureAlpha, ColorCode::Blend, AlphaCode::Blend, kUnscaled, Rewrite::BlendByTexture},
    {Op::BlendFactorAlpha, ColorCode::Blend, AlphaCode::Blend, kUnscaled, Rewrite::BlendByFactor},
    {Op::BlendTextureAlphaPremultiplied, ColorCode::MultiplyAdd, AlphaCode::MultiplyAdd, kUnscaled,
     Rewrite::Premultiplied},
    {Op::DotProduct3, ColorCode::Dot3, AlphaCode::Select1},  // not an alpha operation
    {Op::MultiplyAdd, ColorCode::MultiplyAdd, AlphaCode::MultiplyAdd},
    {Op::Interpolate, ColorCode::Blend, AlphaCode::Blend},
};

struct Argument {
    Selector selector;
    uint32_t modifiers;  // ArgumentModifier
};

using Arguments = std::array<Argument, 3>;

Selector selector_of(uint32_t argument, uint32_t stage) {
    switch (argument & ~kArgumentModifiers) {
    case kArgumentCurrent:
        return stage == 0 ? Selector::Diffuse : Selector::Current;
    case kArgumentTexture:
        return Selector::Texture;
    case kArgumentFactor:
        return Selector::Constant;
    case kArgumentSpecular:
        return Selector::Specular;
    default:
        return Selector::Diffuse;
    }
}

// An alpha argument is complemented only when it asks for alpha replication as well.
uint32_t modifiers_of(uint32_t argument, bool is_alpha) {
    const uint32_t modifiers = argument & kArgumentModifiers;
    if (is_alpha) return modifiers == kArgumentModifiers ? uint32_t{kComplemented} : 0;
    return modifiers / kArgumentComplement;
}

// The alpha half's fields are too narrow for kAlphaReplicated, which it has no need of.
void apply(Rewrite rewrite, Arguments& arguments) {
    switch (rewrite) {
    case Rewrite::None:
        break;
    case Rewrite::AddSmooth:
        arguments[0] = arguments[1];
        arguments[1].modifiers ^= kComplemented;
        break;
    case Rewrite::Premultiplied:
        arguments[0] = arguments[1];
        arguments[1] = {Selector::Texture, kComplemented | kAlphaReplicated};
        break;
    case Rewrite::BlendByDiffuse:
        arguments[0] = {Selector::Diffuse, kAlphaReplicated};
        break;
    case Rewrite::BlendByTexture:
        arguments[0] = {Selector::Texture, kAlphaReplicated};
        break;
    case Rewrite::BlendByFactor:
        arguments[0] = {Selector::Constant, kAlphaReplicated};
        break;
    }
}

void encode_combiner(fft_stage_key& key, uint32_t stage, const Combiner& combiner, bool is_alpha) {
    const stage_key::Half& fields = is_alpha ? stage_key::kAlpha : stage_key::kColor;
    Arguments arguments;
    std::ranges::transform(combiner.arguments, arguments.begin(), [&](uint32_t argument) {
        return Argument{selector_of(argument, stage), modifiers_of(argument, is_alpha)};
    });

    const auto* rule = std::ranges::find(kRules, combiner.operation, &OperationRule::operation);
    if (rule != std::end(kRules) && !(is_alpha && rule->color == ColorCode::Dot3)) {
        is_alpha ? key.set(fields.operation, rule->alpha) : key.set(fields.operation, rule->color);
        key.set(fields.scale, rule->scale);
        apply(rule->rewrite, arguments);
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        key.set(fields.selectors[i], arguments[i].selector);
        key.set(fields.modifiers[i], arguments[i].modifiers);
    }
}

void encode_stage(fft_stage_key& key, uint32_t number, const d3dm_stage& stage) {
    key.set(stage_key::kProjected, stage.divide_by_last);
    key.set(stage_key::kProjectedCount, stage.transform_count);
    key.set(stage_key::kSamples, stage.reads_texture);
    encode_combiner(key, number, stage.color, false);
    encode_combiner(key, number, stage.alpha, true);
}

FogParameters linear_fog(float start, float end) {
    constexpr float kStep = 1.0e10f;
    const float slope = end == start ? kStep : 1 / (end - start);
    return {start, end, end * slope, -slope};
}

}  // namespace

// With both a vertex mode and a pixel mode there is no fog at all. Nor is there with a mode that is
// none of the formulas: nothing would work out the factor, and the program would blend by whatever
// its register or interpolator last held.
void pixel_program_binding::update_fog() {
    const RenderStates& states = context->states;
    const auto mode = states.as<FogMode>(RenderState::PixelFogMode);
    const auto vertex_mode = states.as<FogMode>(RenderState::VertexFogMode);
    fog_on = states.on(RenderState::Fog) &&
             (mode == FogMode::None ? vertex_mode <= FogMode::Linear
                                    : vertex_mode == FogMode::None && mode <= FogMode::Linear);
    if (!fog_on) return;
    if (mode == FogMode::None) return ps::kVertexFog.set(key.ps_flags, true);

    key.ps_flags |= ps::kPixelFog(true) | ps::kFogByZ(matrix_is_affine(context->projection));
    ps::kFogFormula.set(key.ps_flags, mode);
    fog = mode == FogMode::Linear
              ? linear_fog(states.as<float>(RenderState::FogStart),
                           states.as<float>(RenderState::FogEnd))
              : exponential_fog(mode, states.as<float>(RenderState::FogDensity));
}

void pixel_program_binding::update_key() {
    key.ps_flags = ps::kAddSpecular(context->states[RenderState::Specular]);
    if (context->has_changed(kChangedFog)) update_fog();
    for (uint32_t s = 0; s < kStageCount; ++s) {
        const d3dm_stage& stage = context->stages[s];
        key.stage[s].set(stage_key::kEnabled, stage.active);
        if (!stage.active) continue;
        encode_stage(key.stage[s], s, stage);
        key.ps_flags |= ps::kStages(true) | ps::kReadsSpecular(stage.reads_specular);
    }
}

}  // namespace k17::d3dm
