// Sends the fixed-function state to the uniforms of the current program.
#include "draw/draw.h"

namespace k17::es1 {
namespace {

void upload(GLint location, float value) { gl2.glUniform1f(location, value); }
void upload(GLint location, const Vec3& value) { gl2.glUniform3fv(location, 1, value.data()); }
void upload(GLint location, const Vec4& value) { gl2.glUniform4fv(location, 1, value.data()); }

void upload(GLint location, const es1_matrix& matrix) {
    gl2.glUniformMatrix4fv(location, 1, GL_FALSE, matrix.m.data());
}

void upload_pair(GLint location, const Vec4& first, const Vec4& second) {
    float values[8];
    std::ranges::copy(second, std::ranges::copy(first, values).out);
    gl2.glUniform4fv(location, 2, values);
}

Vec4 with_alpha(const Vec4& color, float alpha) { return {color[0], color[1], color[2], alpha}; }

Vec4 scales_of(const TextureUnit& unit) {
    return {unit.rgb.scale, unit.rgb.scale, unit.rgb.scale, unit.alpha.scale};
}

es1_matrix transposed(const es1_matrix& matrix) {
    es1_matrix result;
    es1_matrix_transpose(matrix, result);
    result.set_float_kind(MatrixKind::General);
    return result;
}

bool changed(const es1_context& ctx, const es1_program_entry& entry, Feed feed) {
    return ctx.bypass.feed_stamps || ctx.changes.changed_since(entry.sent, feed);
}

void upload_textures(const es1_context& ctx, const es1_program_entry& entry) {
    const ProgramLocations& at = entry.locations;
    const bool first_feed = ctx.bypass.feed_stamps || entry.sent == 0;
    const bool matrices_changed = changed(ctx, entry, Feed::TextureMatrices);
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        const UnitBits& bits = ctx.key.unit_bits[unit];
        if (!bits.enabled) continue;
        if (first_feed) gl2.glUniform1i(at.sampler[unit], unit);
        if (!matrices_changed) continue;
        const es1_matrix& matrix = ctx.matrices.top(texture_matrix(unit));
        if (const Mat4& m = matrix.m; bits.matrix_kind == TextureMatrixKind::Scale)
            gl2.glUniform4f(at.texture_matrix[unit], m[0], m[5], m[10], m[15]);
        else if (bits.matrix_kind != TextureMatrixKind::Identity)
            upload(at.texture_matrix[unit], matrix);
    }
    if (!changed(ctx, entry, Feed::TextureEnvironment)) return;
    upload_pair(at.env_color, ctx.units[0].env_color, ctx.units[1].env_color);
    upload_pair(at.env_scale, scales_of(ctx.units[0]), scales_of(ctx.units[1]));
}

// es2core's fog colour serves every program of the context.
void upload_fog(es1_context& ctx, const es1_program_entry& entry) {
    const ProgramLocations& at = entry.locations;
    const FogState& fog = ctx.fog;
    if (changed(ctx, entry, Feed::Fog)) {
        upload(at.fog_end, fog.end);
        upload(at.fog_inverse_range, 1.0f / (fog.end - fog.start));
        upload(at.fog_density, fog.density);
        if (fog.source == GL_FOG_COORDINATE) upload(at.fog_coordinate, ctx.current.fog_coordinate);
        if (fog.blend_in_shader) upload(at.fog_color, xyz(fog.color));
    }
    if (fog.blend_in_shader) return;
    if (!ctx.bypass.fog_color_sent && !ctx.changes.changed_since(ctx.fog_color_sent, Feed::Fog))
        return;
    gl2.glFogfvTVX(GL_FOG_COLOR, fog.color.data());
    ctx.fog_color_sent = ctx.changes.now();
}

// A plane and its negation reach the shader as the same numbers, so that between them they keep
// each fragment exactly once.
void upload_clip_plane(Vec4 plane, const ProgramLocations& at) {
    const bool negated = plane[0] < 0;
    if (negated) plane = modulate(plane, {-1, -1, -1, -1});
    gl2.glUniform1i(at.clip_negated, negated);
    upload(at.clip_plane, plane);
}

void upload_light(const es1_light& light, const LightLocations& at, const es1_matrix* to_object) {
    upload(at.ambient, with_alpha(light.ambient_product, 0));
    upload(at.diffuse, with_alpha(light.diffuse_product, 0));
    upload(at.specular, with_alpha(light.specular_product, 0));
    if (light.type == LightType::Directional) {
        Vec3 direction = light.direction;
        Vec3 half_vector = light.half_vector;
        if (to_object) {
            es1_transform_dir3(*to_object, direction, direction);
            es1_transform_dir3(*to_object, half_vector, half_vector);
        }
        upload(at.direction, direction);
        upload(at.half_vector, half_vector);
    }
    upload(at.spot_direction, light.unit_spot_direction);
    upload(at.position, xyz(light.position));
    upload(at.spot, Vec4{light.spot_exponent, light.spot_cutoff, light.spot_cosine});
    upload(at.attenuation,
           Vec4{light.constant_attenuation, light.linear_attenuation, light.quadratic_attenuation});
}

}  // namespace

void es1_upload_misc_uniforms(es1_context& ctx, const es1_program_entry& entry) {
    const ProgramLocations& at = entry.locations;
    if (ctx.key.any_unit_enabled()) upload_textures(ctx, entry);
    if (ctx.fog.enabled) upload_fog(ctx, entry);
    if (ctx.points.attenuated && changed(ctx, entry, Feed::Points)) {
        upload(at.point_attenuation, ctx.points.attenuation);
        upload(at.point_min_size, ctx.points.min_size);
        upload(at.point_max_size, ctx.points.max_size);
    }
    if (ctx.key.raster_bits.smooth_lines && changed(ctx, entry, Feed::Lines))
        upload(at.line_width, ctx.lines.drawn_width());
    if (changed(ctx, entry, Feed::AlphaTest)) {
        if (ctx.key.transform_bits.alpha_factor) upload(at.alpha_factor, ctx.alpha_factor);
        upload(at.alpha_reference, ctx.alpha_test.reference);
    }
    // Without a colour array or lighting, the colour is the program's.
    if (!ctx.key.raster_bits.varying_color && changed(ctx, entry, Feed::CurrentValues))
        upload(at.color, ctx.current.color);
}

void es1_upload_matrices(const es1_context& ctx, const es1_program_entry& entry) {
    const ProgramLocations& at = entry.locations;
    if (ctx.key.raster_bits.clip_plane && changed(ctx, entry, Feed::ClipPlane))
        upload_clip_plane(ctx.clip_plane.eye, at);
    if (!changed(ctx, entry, Feed::Transform)) return;
    const MatrixStacks& matrices = ctx.matrices;
    // The shader reads the product by rows, so that it can leave out those of the identity.
    if (const Mat4& m = matrices.modelview_projection.m;
        ctx.key.transform_bits.transform_kind == kScaleTranslateTransform)
        upload_pair(at.modelview_projection, {m[0], m[5], m[10], m[15]}, {m[12], m[13], m[14], 0});
    else
        upload(at.modelview_projection, transposed(matrices.modelview_projection));
    upload(at.modelview, matrices.top(kModelview));
    upload(at.projection, matrices.top(kProjection));
    gl2.glUniformMatrix3fv(at.normal_matrix, 1, GL_FALSE, matrices.normal.data());
}

// The shader sums all four components of every term, but the lit alpha is the diffuse alpha alone.
// So that alpha travels in the scene colour, and every other term has none. Lights turned towards
// the model move with the modelview.
void es1_upload_lights(const es1_context& ctx, const es1_program_entry& entry) {
    const bool in_object_space = ctx.key.transform_bits.lights_in_object_space();
    if (!changed(ctx, entry, Feed::Lights) &&
        !(in_object_space && changed(ctx, entry, Feed::Transform)))
        return;
    const ProgramLocations& at = entry.locations;
    const LightingState& state = ctx.lighting;
    const float alpha = ctx.key.raster_bits.color_material ? 1.0f : state.material.diffuse[3];
    upload(at.emission, with_alpha(state.material.emission, 0));
    gl2.glUniform1fv(at.shininess, 1, &state.material.shininess);
    upload(at.scene_color, with_alpha(state.scene_color, alpha));

    const es1_matrix to_object = transposed(ctx.matrices.top(kModelview));
    state.for_each_enabled([&](int slot, const es1_light& light) {
        upload_light(light, at.lights[slot], in_object_space ? &to_object : nullptr);
    });
}

// Both palettes are uploaded whole, which is how the shader declares them.
void es1_setup_palette_arrays(const es1_context& ctx, const es1_program_entry& entry) {
    if (!changed(ctx, entry, Feed::Palette)) return;
    const ProgramLocations& at = entry.locations;
    const MatrixPalette& palette = ctx.palette;
    gl2.glUniformMatrix4fv(at.palette, kPaletteMatrices, GL_FALSE, palette.upload_copies[0].data());
    gl2.glUniformMatrix3fv(at.normal_palette, kPaletteMatrices, GL_FALSE,
                           palette.normal_matrices[0].data());
}

}  // namespace k17::es1
