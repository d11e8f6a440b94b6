// Texture-stage states, and which sources a stage's operations read.
#include <bit>

#include "commands/commands.h"
#include "driver.h"
#include "matrix.h"
#include "resources/texture.h"

namespace k17::d3dm {
namespace {

constexpr uint32_t kIndexMask = 0xFFFF;
constexpr uint32_t kTransformCountMask = 0x7F;
constexpr uint32_t kLodBiasMask = 0x3FF;
constexpr uint32_t kMaxTransformCount = 3;
// Sets of the arguments 0, 1 and 2 that an operation reads, a bit each. Argument 1 is the first.
constexpr uint32_t kReadsArgument0 = 1u << 0;
constexpr uint32_t kReadsArgument1 = 1u << 1;
constexpr uint32_t kReadsArgument2 = 1u << 2;

dw_wrap wrap_code(uint32_t value) {
    const auto mode = static_cast<AddressMode>(value);
    if (mode == AddressMode::Mirror) return DW_WRAP_MIRROR;
    return mode == AddressMode::Clamp ? DW_WRAP_CLAMP : DW_WRAP_REPEAT;
}

// Ten bits of two's complement, in 32nds.
uint32_t lod_bias_code(uint32_t value) {
    constexpr int32_t kFixedPer32nd = kFixedOne / 32;
    return (to_fixed(std::bit_cast<float>(value)) / kFixedPer32nd) & kLodBiasMask;
}

int32_t anisotropy_code(uint32_t samples) {
    if (samples == 0) return DW_ANISOTROPY_OFF;
    return std::min<int32_t>(DW_ANISOTROPY_1 + std::bit_width(samples - 1), DW_ANISOTROPY_16);
}

void send_filter(dw_texture* texture, Filter filter, dw_texture_state linear,
                 dw_texture_state anisotropic) {
    if (filter < Filter::Point || filter > Filter::Anisotropic) return;
    dw_texture_setstate(texture, linear, filter != Filter::Point);
    dw_texture_setstate(texture, anisotropic, filter == Filter::Anisotropic);
}

// The back end keeps sampling state with the texture, so the stage that was set last wins.
void send_sampling(const d3dm_stage& stage, dw_texture* texture) {
    constexpr dw_mip_filter kMipFilters[] = {DW_MIP_NONE, DW_MIP_NEAREST, DW_MIP_LINEAR};
    dw_texture_setstate(texture, DW_TEXSTATE_ANISOTROPY, anisotropy_code(stage.max_anisotropy));
    if (stage.mip_filter <= Filter::Linear) {
        dw_texture_setstate(texture, DW_TEXSTATE_MIP_FILTER,
                            kMipFilters[static_cast<int>(stage.mip_filter)]);
    }
    send_filter(texture, stage.min_filter, DW_TEXSTATE_MIN_FILTER, DW_TEXSTATE_ANISOTROPIC_MIN);
    send_filter(texture, stage.mag_filter, DW_TEXSTATE_MAG_FILTER, DW_TEXSTATE_ANISOTROPIC_MAG);
    dw_texture_setstate(texture, DW_TEXSTATE_LOD_BIAS, stage.lod_bias_code);
    for (int axis = 0; axis < 3; ++axis)
        dw_texture_setstate(texture, DW_TEXSTATE_WRAP_S + axis, stage.wrap_modes[axis]);
}

bool set_texture(d3dm_stage& stage, d3dm_handle handle) {
    d3dm_texture* texture = find_exactly<d3dm_texture>(handle);
    if (handle && !texture) return false;
    stage.texture = texture;
    return true;
}

bool set_coordinates(d3dm_context& context, uint32_t number, uint32_t value) {
    const auto generation = static_cast<Generation>(value & ~kIndexMask);
    if (generation == Generation::None && value >= kStageCount) return false;
    d3dm_stage& stage = context.stages[number];
    stage.generation = generation;
    if (generation == Generation::None) stage.coordinate_index = static_cast<uint16_t>(value);
    context.change_flags |= kChangedCoordinates << number;

    // Applying the transform again fails while the stage has never been given one.
    const bool projected = generation == Generation::EyePosition;
    return std::exchange(stage.projected, projected) == projected ||
           set_transform(context, stage.transform);
}

bool set_transform_flags(d3dm_context& context, uint32_t number, uint32_t value) {
    d3dm_stage& stage = context.stages[number];
    if ((value & kTransformCountMask) > kMaxTransformCount) return false;
    stage.transform_count = value & kTransformCountMask;
    stage.divide_by_last = value & kTransformProjected;
    if (stage.divide_by_last && stage.transform_count == 0) return false;
    context.change_flags |= kChangedCoordinates << number;
    return true;
}

// False for a state that is not one of the combiners'.
bool set_combiner(d3dm_stage& stage, StageState state, uint32_t value) {
    struct Part {
        Combiner& combiner;
        StageState operation;
        std::array<StageState, 3> arguments;
    };
    using enum StageState;
    for (const Part& part :
         {Part{stage.color, ColorOperation, {ColorArgument0, ColorArgument1, ColorArgument2}},
          Part{stage.alpha, AlphaOperation, {AlphaArgument0, AlphaArgument1, AlphaArgument2}}}) {
        const auto argument = std::ranges::find(part.arguments, state);
        if (argument != part.arguments.end()) {
            part.combiner.arguments[argument - part.arguments.begin()] = value;
            return true;
        }
        if (state == part.operation) {
            part.combiner.operation = static_cast<StageOperation>(value);
            return true;
        }
    }
    return false;
}

bool store(d3dm_context& context, const StageStateRecord& record) {
    const auto [number, state, value] = record;
    d3dm_stage& stage = context.stages[number];
    switch (state) {
    case StageState::Texture:
        return set_texture(stage, value);
    case StageState::CoordinateIndex:
        return set_coordinates(context, number, value);
    case StageState::TransformFlags:
        return set_transform_flags(context, number, value);
    case StageState::AddressU:
        stage.wrap_modes[0] = wrap_code(value);
        break;
    case StageState::AddressV:
        stage.wrap_modes[1] = wrap_code(value);
        break;
    case StageState::AddressW:
        stage.wrap_modes[2] = wrap_code(value);
        break;
    case StageState::MagFilter:
        stage.mag_filter = static_cast<Filter>(value);
        break;
    case StageState::MinFilter:
        stage.min_filter = static_cast<Filter>(value);
        break;
    case StageState::MipFilter:
        stage.mip_filter = static_cast<Filter>(value);
        break;
    case StageState::MaxAnisotropy:
        stage.max_anisotropy = value;
        break;
    case StageState::LodBias:
        stage.lod_bias_code = lod_bias_code(value);
        break;
    default:
        // The border colour, the largest mipmap level and the result argument are ignored.
        if (set_combiner(stage, state, value)) context.change_flags |= kChangedCombiner << number;
    }
    return true;
}

// Bit i: argument i. An operation that reads none of its own is taken to read the `previous` ones.
uint32_t arguments_read(StageOperation operation, uint32_t previous) {
    using enum StageOperation;
    if (operation == SelectArgument1) return kReadsArgument1;
    if (operation == SelectArgument2) return kReadsArgument2;
    if (operation == MultiplyAdd || operation == Interpolate)
        return kReadsArgument0 | kReadsArgument1 | kReadsArgument2;
    const bool binary =
        (operation >= Modulate && operation < FirstBumpMap) || operation == DotProduct3;
    return binary ? kReadsArgument1 | kReadsArgument2 : previous;
}

bool blends_by(StageOperation operation, StageArgument source) {
    using enum StageOperation;
    if (source == kArgumentDiffuse) return operation == BlendDiffuseAlpha;
    return source == kArgumentTexture &&
           (operation == BlendTextureAlpha || operation == BlendTextureAlphaPremultiplied);
}

}  // namespace

bool set_stage_state(d3dm_context& context, const StageStateRecord& record) {
    if (record.stage >= context.driver->caps.max_stages ||
        record.state > StageState::ResultArgument || !store(context, record)) {
        return false;
    }
    d3dm_stage& stage = context.stages[record.stage];
    stage.active = stage.color.operation != StageOperation::Disable ||
                   stage.alpha.operation != StageOperation::Disable;
    if (stage.texture) send_sampling(stage, stage.texture->chain->backend);
    return true;
}

bool stage_reads_source(const d3dm_stage& stage, StageArgument source) {
    uint32_t read = 0;
    for (const Combiner* combiner : {&stage.color, &stage.alpha}) {
        if (blends_by(combiner->operation, source)) return true;
        read = arguments_read(combiner->operation, read);
        // A disabled half selects its first argument, so a colour there must be interpolated. A
        // texture there need not be bound.
        const bool selects_color =
            combiner->operation == StageOperation::Disable && source != kArgumentTexture;
        const uint32_t used = selects_color ? read | kReadsArgument1 : read;
        for (size_t i = 0; i < combiner->arguments.size(); ++i) {
            if ((used >> i & 1) && (combiner->arguments[i] & ~kArgumentModifiers) == source)
                return true;
        }
    }
    return false;
}

}  // namespace k17::d3dm
