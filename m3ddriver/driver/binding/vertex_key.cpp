// From a context's state to the key of its vertex program. The key is built afresh for each draw,
// so that one state has one key whatever was drawn before.
#include "context.h"
#include "matrix.h"
#include "resources/buffers.h"

namespace k17::d3dm {
namespace {

PositionSpace position_space(const d3dm_context& context) {
    if (context.stream->has(kAttributePretransformed)) return PositionSpace::Window;
    return matrix_is_identity(context.combined) ? PositionSpace::Clip : PositionSpace::Object;
}

// A colour that the stream lacks comes from the material instead.
void encode_material_sources(fft_vertex_key& key, const d3dm_context& context) {
    const bool from_vertices = context.states.on(RenderState::ColorVertex);
    const auto encode = [&](vs::Field field, RenderState state) {
        auto source = context.states.as<MaterialSource>(state);
        const bool missing =
            (source == MaterialSource::VertexDiffuse && !context.stream->has(kAttributeDiffuse)) ||
            (source == MaterialSource::VertexSpecular && !context.stream->has(kAttributeSpecular));
        if (from_vertices && missing) source = MaterialSource::Material;
        if (from_vertices && source != MaterialSource::Material) key.set(vs::kColorMaterial, true);
        key.set(field, source);
    };
    encode(vs::kDiffuseSource, RenderState::DiffuseSource);
    encode(vs::kSpecularSource, RenderState::SpecularSource);
    encode(vs::kAmbientSource, RenderState::AmbientSource);
}

// Only point lights are positional; a spot light is lit like a directional one.
void encode_lighting(fft_vertex_key& key, const d3dm_context& context) {
    key.set(vs::kLighting, true);
    key.set(vs::kLocalViewer, context.states.on(RenderState::LocalViewer));
    encode_material_sources(key, context);
    uint32_t points = 0;
    for (uint32_t i = 0; i < kLightCount; ++i)
        points |= uint32_t{context.lights[i].type == LightType::Point} << i;
    key.set(vs::kEnabledLights, context.enabled_lights);
    key.set(vs::kPositionalLights, context.enabled_lights & points);
}

GenerationCode generation_code(Generation generation) {
    switch (generation) {
    case Generation::EyeNormal:
        return GenerationCode::EyeNormal;
    case Generation::EyePosition:
        return GenerationCode::EyePosition;
    case Generation::Reflection:
        return GenerationCode::Reflection;
    default:
        return GenerationCode::None;
    }
}

void encode_stage(fft_vertex_key& key, uint32_t s, const d3dm_stage& stage) {
    uint32_t control = texcoord::kOutput(true) | texcoord::kHasInput(stage.reads_texture) |
                       texcoord::kInputIndex(stage.coordinate_index);
    if (key.has(vs::kProcessed)) control |= texcoord::kExportedLanes(stage.transform_count);
    if (stage.reads_texture &&
        key.get<PositionSpace>(vs::kPositionSpace) != PositionSpace::Window) {
        const GenerationCode code = generation_code(stage.generation);
        control |= texcoord::kTransformed(!matrix_is_identity(stage.transform.values)) |
                   texcoord::kGeneration(code);
        if (code == GenerationCode::EyePosition) {
            key.set(vs::kGeneratesFromPosition, true);
        } else if (code != GenerationCode::None) {
            key.set(vs::kGeneratesFromNormal, true);
        }
    }
    key.texcoord_ctl[s] = static_cast<uint16_t>(control);
    key.set(vs::kTexcoords, true);
    if (stage.reads_diffuse) key.set(vs::kStagesReadDiffuse, true);
    if (stage.reads_specular) key.set(vs::kStagesReadSpecular, true);
}

// Lighting fills whichever colours the destination has; otherwise the stream's are copied.
void encode_processing(fft_vertex_key& key, const d3dm_context& context) {
    const VertexFormat colors =
        key.has(vs::kLighting) ? context.processed.destination->format : context.stream->format;
    key.set(vs::kClipTest, context.states.on(RenderState::Clipping));
    key.set(vs::kChangedOnly, context.processed.changed_only);
    key.set(vs::kExportDiffuse, colors.has_diffuse());
    key.set(vs::kExportSpecular, colors.has_specular());
}

void encode_eye_space_needs(fft_vertex_key& key) {
    const bool lit = key.has(vs::kLighting);
    const bool local_highlights = key.has(vs::kSpecular) && key.has(vs::kLocalViewer);
    key.set(vs::kNeedsEyePosition, lit && (local_highlights || key.has(vs::kPositionalLights)));
    key.set(vs::kNeedsEyeNormal, lit || key.has(vs::kGeneratesFromNormal));
    key.set(vs::kEyeTransforms, key.has(vs::kNeedsEyeNormal) || key.has(vs::kVertexFog) ||
                                    key.has(vs::kPixelFog) || key.has(vs::kGeneratesFromPosition));
}

FogParameters linear_fog(float start, float end) {
    if (end == start) return {start, end, 1, 1};
    return {start, end, end / (end - start), -1 / (end - start)};
}

}  // namespace

// Under a perspective projection, pixel fog takes 1 / w for the distance. A pixel mode that is none
// of the formulas fogs nothing, as the pixel binding decides too.
void vertex_program_binding::update_fog() {
    const RenderStates& states = context->states;
    const auto mode = states.as<FogMode>(RenderState::VertexFogMode);
    key.set(vs::kFog, true);
    if (const auto pixel_mode = states.as<FogMode>(RenderState::PixelFogMode);
        pixel_mode != FogMode::None) {
        if (mode != FogMode::None || pixel_mode > FogMode::Linear) return;
        key.set(vs::kPixelFog, true);
        key.set(vs::kPositionCopy, true);
        key.set(vs::kCopyHasInverseW, !matrix_is_affine(context->projection));
        return;
    }

    key.set(vs::kFogDistance,
            states.on(RenderState::RangeFog) ? FogDistance::Range : FogDistance::Depth);
    if (mode > FogMode::Linear) return;
    key.set(vs::kVertexFog, true);
    key.set(vs::kFogFormula, mode);
    fog = mode == FogMode::Linear
              ? linear_fog(states.as<float>(RenderState::FogStart),
                           states.as<float>(RenderState::FogEnd))
              : exponential_fog(mode, states.as<float>(RenderState::FogDensity));
}

void vertex_program_binding::update_key() {
    const RenderStates& states = context->states;
    const bool lit = states.on(RenderState::Lighting);
    key = {};
    key.set(vs::kConstantDiffuse, !context->stream->has(kAttributeDiffuse));
    key.set(vs::kNoNormal, !context->stream->has(kAttributeNormal));
    key.set(vs::kProcessed, context->processed.running);
    key.set(vs::kPositionSpace, position_space(*context));
    key.set(vs::kSpecular, states.on(RenderState::Specular));
    key.set(vs::kNormalize, lit && states.on(RenderState::NormalizeNormals));
    if (context->has_changed(kChangedLighting) && lit) encode_lighting(key, *context);
    if (context->has_changed(kChangedFog) && states.on(RenderState::Fog)) update_fog();
    for (uint32_t s = 0; s < kStageCount; ++s) {
        if (context->stages[s].active) encode_stage(key, s, context->stages[s]);
    }
    if (context->processed.running) encode_processing(key, *context);
    encode_eye_space_needs(key);
}

}  // namespace k17::d3dm
