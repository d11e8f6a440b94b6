// Render states. Some go to the back end at once, a group at a time; the others select the programs
// of the next draw.
#include "commands/commands.h"
#include "resources/surface.h"

namespace k17::d3dm {
namespace {

using State = RenderState;

// The runtime's comparisons, fill modes and stencil operations are the back end's, counted from 1.
int32_t code_of(const d3dm_context& context, RenderState state) {
    return static_cast<int32_t>(context.states[state] - 1);
}

void enable_by(const d3dm_context& context, dw_enable feature, RenderState state) {
    dw_state_enables(context.backend, feature, context.states.on(state));
}

void send_cull_and_fill(const d3dm_context& context) {
    dw_context* backend = context.backend;
    const auto cull = context.states.as<CullMode>(State::CullMode);
    if (cull == CullMode::None) dw_state_enables(backend, DW_ENABLE_CULL_FACE, 0);
    if (cull == CullMode::Clockwise || cull == CullMode::CounterClockwise) {
        dw_state_enables(backend, DW_ENABLE_CULL_FACE, 1);
        dw_cull_face(backend, DW_CULL_BACK);
        dw_front_face(backend, cull == CullMode::Clockwise ? DW_WINDING_CCW : DW_WINDING_CW);
    }

    const bool solid = context.states.as<FillMode>(State::FillMode) == FillMode::Solid;
    dw_state_enables(backend, DW_ENABLE_POLYGON_MODE, !solid);
    if (solid) return;
    for (const dw_face face : {DW_FACE_BACK, DW_FACE_FRONT})
        dw_polygon_mode(backend, face, code_of(context, State::FillMode));
}

void send_depth(const d3dm_context& context) {
    if (!context.depth_stencil) return;
    enable_by(context, DW_ENABLE_DEPTH_TEST, State::DepthTest);
    dw_depth_func(context.backend, code_of(context, State::DepthCompare));
    dw_depth_mask(context.backend, context.states.on(State::DepthWrite));

    // The bias is a share of the depth range, and the back end's unit is 64 depth steps. The
    // four-byte depth formats keep 24 bits of depth, the two-byte ones 16.
    constexpr float kStepsPerUnit = 64;
    const int depth_bits = bytes_per_pixel(context.depth_stencil->format) == 4 ? 24 : 16;
    const float units = static_cast<float>(1 << depth_bits) / kStepsPerUnit;
    const float bias = context.states.as<float>(State::DepthBias);
    const float slope = context.states.as<float>(State::SlopeDepthBias);
    dw_state_enables(context.backend, DW_ENABLE_POLYGON_OFFSET, bias != 0 || slope != 0);
    dw_polygon_offset(context.backend, slope, bias * units);
}

// By BlendFactor.
constexpr dw_blend_factor kBlendFactors[] = {
    DW_FACTOR_ONE,
    DW_FACTOR_ZERO,
    DW_FACTOR_ONE,
    DW_FACTOR_SRC_COLOR,
    DW_FACTOR_ONE_MINUS_SRC_COLOR,
    DW_FACTOR_SRC_ALPHA,
    DW_FACTOR_ONE_MINUS_SRC_ALPHA,
    DW_FACTOR_DST_ALPHA,
    DW_FACTOR_ONE_MINUS_DST_ALPHA,
    DW_FACTOR_DST_COLOR,
    DW_FACTOR_ONE_MINUS_DST_COLOR,
    DW_FACTOR_SRC_ALPHA_SATURATE,
};

// By BlendOperation, from 1.
constexpr dw_blend_operation kBlendOperations[] = {
    DW_BLEND_ADD, DW_BLEND_SUBTRACT, DW_BLEND_REVERSE_SUBTRACT, DW_BLEND_MIN, DW_BLEND_MAX};

dw_blend_factor blend_factor(const d3dm_context& context, RenderState state) {
    const auto operation = context.states.as<BlendOperation>(State::BlendOperation);
    const uint32_t value = context.states[state];
    if (operation == BlendOperation::Min || operation == BlendOperation::Max ||
        value >= std::size(kBlendFactors)) {
        return DW_FACTOR_ONE;
    }
    const dw_blend_factor factor = kBlendFactors[value];
    if (!context.render_target || has_alpha(context.render_target->format)) return factor;

    // A target without alpha counts as opaque.
    if (factor == DW_FACTOR_DST_ALPHA) return DW_FACTOR_ONE;
    const bool vanishes =
        factor == DW_FACTOR_ONE_MINUS_DST_ALPHA || factor == DW_FACTOR_SRC_ALPHA_SATURATE;
    return vanishes ? DW_FACTOR_ZERO : factor;
}

dw_blend_factor for_alpha(dw_blend_factor factor) {
    return factor == DW_FACTOR_SRC_ALPHA_SATURATE ? DW_FACTOR_ONE : factor;
}

bool send_blend(const d3dm_context& context) {
    enable_by(context, DW_ENABLE_BLEND, State::Blend);
    const dw_blend_factor source = blend_factor(context, State::SourceBlend);
    const dw_blend_factor destination = blend_factor(context, State::DestinationBlend);
    dw_blend_func(context.backend, source, destination, for_alpha(source), for_alpha(destination));

    const uint32_t index = context.states[State::BlendOperation] - 1;
    const bool known = index < std::size(kBlendOperations);
    if (known) dw_blend_equation(context.backend, kBlendOperations[index], kBlendOperations[index]);
    enable_by(context, DW_ENABLE_ALPHA_TEST, State::AlphaTest);
    return known;
}

void send_stencil(const d3dm_context& context) {
    const RenderStates& states = context.states;
    enable_by(context, DW_ENABLE_STENCIL_TEST, State::Stencil);
    for (const dw_face face : {DW_FACE_FRONT, DW_FACE_BACK}) {
        dw_stencil_mask(context.backend, face, states[State::StencilWriteMask]);
        dw_stencil_func(context.backend, face, code_of(context, State::StencilCompare),
                        states[State::StencilReference], states[State::StencilMask]);
        dw_stencil_op(context.backend, face, code_of(context, State::StencilFail),
                      code_of(context, State::StencilDepthFail),
                      code_of(context, State::StencilPass));
    }
}

bool send_to_backend(const d3dm_context& context, RenderState state) {
    switch (state) {
    case State::FillMode:
    case State::ShadeMode:
    case State::CullMode:
    case State::Specular:
        send_cull_and_fill(context);
        break;
    case State::DepthWrite:
    case State::DepthCompare:
    case State::DepthBias:
    case State::DepthTest:
    case State::SlopeDepthBias:
        send_depth(context);
        break;
    case State::AlphaTest:
        enable_by(context, DW_ENABLE_ALPHA_TEST, State::AlphaTest);
        break;
    case State::SourceBlend:
    case State::DestinationBlend:
    case State::Blend:
    case State::BlendOperation:
        return send_blend(context);
    case State::AlphaReference:
        dw_alpha_ref(context.backend, context.states[State::AlphaReference]);
        break;
    case State::AlphaCompare:
        dw_alpha_func(context.backend, code_of(context, State::AlphaCompare));
        break;
    case State::Dither:
        enable_by(context, DW_ENABLE_DITHER, State::Dither);
        break;
    case State::ColorWrite:
        if (context.states[State::ColorWrite] > kWriteAllChannels) return false;
        send_color_write_mask(context);
        break;
    case State::FogColor:
        dw_fog_color(context.backend, context.fog_color[0], context.fog_color[1],
                     context.fog_color[2]);
        break;
    default:
        if (state >= State::Stencil && state <= State::StencilWriteMask) send_stencil(context);
    }
    return true;
}

uint32_t change_flags_of(RenderState state) {
    switch (state) {
    case State::Specular:
        return kChangedSpecular;
    case State::FogColor:
        return kChangedFog;
    case State::Fog:
    case State::PixelFogMode:
    case State::FogStart:
    case State::FogEnd:
    case State::FogDensity:
        return kChangedFog | kChangedVertexFog;
    case State::RangeFog:
    case State::VertexFogMode:
        return kChangedVertexFog;
    case State::TextureFactor:
        return kChangedTextureFactor;
    case State::Clipping:
        return kChangedClipping;
    case State::Lighting:
    case State::Ambient:
    case State::LocalViewer:
    case State::NormalizeNormals:
        return kChangedLighting;
    case State::ColorVertex:
    case State::DiffuseSource:
    case State::SpecularSource:
    case State::AmbientSource:
        return kChangedMaterialSources;
    default:
        return 0;
    }
}

}  // namespace

void send_color_write_mask(const d3dm_context& context) {
    const uint32_t mask = context.states[State::ColorWrite];
    const auto writes = [&](uint32_t channel) { return (mask & channel) != 0; };
    dw_color_mask(context.backend, writes(kWriteRed), writes(kWriteGreen), writes(kWriteBlue),
                  writes(kWriteAlpha));
}

bool set_render_state(d3dm_context& context, const RenderStateRecord& record) {
    const auto [state, value] = record;
    if (static_cast<uint32_t>(state) >= kRenderStateCount) return false;
    context.states[state] = value;
    if (state == State::FogColor) context.fog_color = color_bytes(value);
    if (state == State::Ambient) context.ambient_color = color_bytes(value);
    // The first "on" is the runtime's default, and is taken as "off": lighting must be asked for.
    if (state == State::Lighting && value && !std::exchange(context.lighting_seen, true))
        context.states[State::Lighting] = 0;

    context.change_flags |= change_flags_of(state);
    return send_to_backend(context, state);
}

}  // namespace k17::d3dm
