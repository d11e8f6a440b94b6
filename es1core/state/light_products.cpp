// What is derived from lights and material: the scene colour, and each light's type and products.
#include "core/context.h"

namespace k17::es1 {
namespace {

constexpr float kSmallestContribution = 0.0001f;

bool is_negligible(const Vec4& product) {
    return std::ranges::none_of(product, [](float c) { return c > kSmallestContribution; });
}

// With colour material the shader multiplies by the vertex colour and adds the emission itself.
void update_scene_color(es1_context& ctx) {
    LightingState& state = ctx.lighting;
    state.scene_color = state.model_ambient;
    if (!ctx.key.raster_bits.color_material) {
        state.scene_color = modulate(state.material.ambient, state.model_ambient);
        es1_axpy4(state.material.emission.data(), 1.0f, state.scene_color);
    }
}

LightType type_of(const es1_light& light) {
    if (light.position[3] == 0.0f) return LightType::Directional;
    return light.spot_cutoff == kNoSpotCutoff ? LightType::Point : LightType::Spot;
}

void update_light_type(LightingState& state, int index) {
    es1_light& light = state.lights[index];
    light.type = state.is_enabled(index) ? type_of(light) : LightType::None;
    const uint32_t bit = 1u << index;
    assign_bits(state.directional, bit, light.type == LightType::Directional);
    assign_bits(state.point, bit, light.type == LightType::Point);
    assign_bits(state.spot, bit, light.type == LightType::Spot);
}

// The material specular counts only while colour material is on. Otherwise the masks err towards
// "not zero", which costs shader work but no colour. Colour material puts the vertex colour, which
// no mask can know, in place of the material's ambient and diffuse colours.
void es1_update_light_zero_masks(es1_context& ctx, int index) {
    LightingState& state = ctx.lighting;
    const es1_light& light = state.lights[index];
    const auto update = [&](uint32_t& mask, const Vec4& light_color, const Vec4& factor) {
        assign_bits(mask, 1u << index,
                    !state.is_enabled(index) || is_negligible(modulate(light_color, factor)));
    };
    const bool color_material = ctx.key.raster_bits.color_material;
    update(state.zero_ambient, light.ambient, kWhite);
    update(state.zero_diffuse, light.diffuse, kWhite);
    update(state.zero_specular, light.specular, color_material ? state.material.specular : kWhite);
}

void es1_update_light_products(es1_context& ctx, int index) {
    const Material& material = ctx.lighting.material;
    es1_light& light = ctx.lighting.lights[index];
    const bool from_vertex = ctx.key.raster_bits.color_material;
    light.ambient_product = modulate(from_vertex ? kWhite : material.ambient, light.ambient);
    light.diffuse_product = modulate(from_vertex ? kWhite : material.diffuse, light.diffuse);
    light.specular_product = modulate(material.specular, light.specular);
}

// Only the lights whose inputs changed after `seen` are made again.
void update_lights(es1_context& ctx, Stamp seen) {
    LightingState& state = ctx.lighting;
    const LightingStamps& changed = state.changed;
    const bool every_light = ctx.bypass.light_marks;
    for (int index = 0; index < kLights; ++index) {
        if (every_light || changed.types[index] > seen) update_light_type(state, index);
        if (every_light || std::max(changed.colors[index], changed.material) > seen) {
            es1_update_light_zero_masks(ctx, index);
            // A disabled light's products wait for its enable, which stamps its colours.
            if (state.is_enabled(index)) es1_update_light_products(ctx, index);
        }
    }
    state.packed_types = 0;
    state.for_each_enabled([&](int slot, const es1_light& light) {
        state.packed_types |= static_cast<uint32_t>(light.type) << kLightTypeBits * slot;
    });
}

void stamp(es1_context& ctx, Stamp& changed) {
    ctx.changes.stamp(changed, ctx.lighting.changed.any);
}

}  // namespace

void init_lighting(es1_context& ctx) {
    es1_light& first = ctx.lighting.lights[0];
    first.diffuse = first.specular = kWhite;
    for (int index = 0; index < kLights; ++index) es1_update_light_products(ctx, index);
    update_scene_color(ctx);
}

void stamp_light_type(es1_context& ctx, int light) {
    stamp(ctx, ctx.lighting.changed.types[light]);
}

void stamp_light_colors(es1_context& ctx, int light) {
    stamp(ctx, ctx.lighting.changed.colors[light]);
}

void stamp_material(es1_context& ctx) { stamp(ctx, ctx.lighting.changed.material); }

void stamp_scene_color(es1_context& ctx) { stamp(ctx, ctx.lighting.changed.scene_color); }

// Unlit draws leave the stamps unread, so what changed meanwhile is made at the next lit one.
void update_lighting(es1_context& ctx) {
    LightingState& state = ctx.lighting;
    const Stamp seen = state.derived_at;
    if (ctx.bypass.scene_color_mark || state.changed.scene_color > seen) update_scene_color(ctx);
    if (ctx.bypass.light_marks || state.changed.any > seen) update_lights(ctx, seen);
    state.derived_at = ctx.changes.now();

    TransformBits& bits = ctx.key.transform_bits;
    bits.all_directional = state.directional == kAllLights;
    bits.no_directional = state.directional == 0;
    bits.no_spot = state.spot == 0;
    const bool zero_terms = !ctx.bypass.zero_light_terms;
    bits.no_ambient = zero_terms && state.zero_ambient == kAllLights;
    bits.no_diffuse = zero_terms && state.zero_diffuse == kAllLights;
    bits.no_specular = zero_terms && state.zero_specular == kAllLights;

    // Where no term depends on the normal, both sides have the same colour.
    RasterBits& raster = ctx.key.raster_bits;
    raster.two_sided =
        state.two_sided && raster.varying_color && !(bits.no_diffuse && bits.no_specular);
}

}  // namespace k17::es1
