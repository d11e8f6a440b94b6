// Recomputes the parts of the state key that depend on several settings, or on the primitive.
#include "draw/draw.h"

namespace k17::es1 {
namespace {

AlphaTest alpha_test_code(const AlphaTestState& state) {
    if (!state.enabled || state.function == GL_ALWAYS) return AlphaTest::None;
    // The codes follow the order of the GL constants.
    return static_cast<AlphaTest>(state.function - GL_NEVER + static_cast<int>(AlphaTest::Never));
}

// Only plain (s, t) pairs fit into half a varying.
bool can_pack_coordinates(const es1_context& ctx, int unit) {
    const UnitBits& bits = ctx.key.unit_bits[unit];
    return bits.enabled && !bits.cube_map && !bits.projective &&
           bits.generation == Generation::None && bits.matrix_kind == TextureMatrixKind::Identity &&
           ctx.arrays.texcoord[unit].size <= 2;
}

bool needs_eye_position(const es1_context& ctx) {
    const TransformBits& transform = ctx.key.transform_bits;
    // Without it, fog takes its distance from the modelview matrix, which a palette replaces.
    const bool skinned_fog = transform.palette && ctx.fog.enabled && !transform.fog_coordinate;
    return ctx.points.attenuated || !transform.no_generation || transform.lighting ||
           ctx.key.raster_bits.clip_plane || skinned_fog;
}

// On a copy of the key's word, which saves a load and a store for each field.
void update_primitive_bits(const es1_context& ctx, RasterBits& raster) {
    const bool lines = ctx.primitive_class == PrimitiveClass::Lines;
    raster.pass_through = ctx.primitive_class == PrimitiveClass::DrawTexture;
    raster.points = ctx.primitive_class == PrimitiveClass::Points;
    raster.smooth_points = raster.points && ctx.points.smooth && !ctx.points.sprite;
    raster.smooth_lines = lines && ctx.lines.smooth;
    uint32_t coord_replace = 0;  // a bit per unit
    if (raster.points && ctx.points.sprite)
        for (int unit = 0; unit < kTextureUnits; ++unit)
            coord_replace |= static_cast<uint32_t>(ctx.units[unit].coord_replace & 1) << unit;
    raster.coord_replace = coord_replace;
    if (lines) gl2.glLineWidth(ctx.lines.drawn_width());
    raster.packed_coordinates =
        !raster.pass_through && can_pack_coordinates(ctx, 0) && can_pack_coordinates(ctx, 1);
}

}  // namespace

void es1_update_state_key(es1_context& ctx) {
    TransformBits& transform = ctx.key.transform_bits;
    const Bypass& bypass = ctx.bypass;
    TextureKeyMade& made = ctx.texture_key_made;
    if (bypass.tex_dirty || bypass.settled_units || ctx.tex_dirty.latest > made.any_unit)
        update_texture_key(ctx);
    if (bypass.tex_dirty || ctx.tex_dirty.alpha_test > made.alpha_test) {
        transform.alpha_test = alpha_test_code(ctx.alpha_test);
        made.alpha_test = ctx.changes.now();
    }

    ctx.key.raster_bits.two_sided = false;
    if (transform.lighting) update_lighting(ctx);

    RasterBits raster = ctx.key.raster_bits;
    update_primitive_bits(ctx, raster);
    ctx.key.raster_bits = raster;
    transform.needs_eye_position = needs_eye_position(ctx);
    es1_update_matrix_key(ctx);
}

}  // namespace k17::es1
