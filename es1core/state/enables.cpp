// glEnable and glDisable. What is not fixed-function state goes to es2core.
#include <bit>

#include "core/context.h"

namespace k17::es1 {
namespace {

void set_light_enable(es1_context& ctx, int index, bool on) {
    LightingState& state = ctx.lighting;
    if (state.is_enabled(index) == on) return;
    assign_bits(state.enabled, 1u << index, on);
    ctx.key.transform_bits.light_count = std::popcount(state.enabled);
    stamp_light_type(ctx, index);
    // A disabled light's products are not made, so its colours count as changed when it comes on.
    if (on) stamp_light_colors(ctx, index);
    ctx.touch(Feed::Lights);
}

void set_color_material(es1_context& ctx, bool on) {
    if (ctx.key.raster_bits.color_material == on) return;
    ctx.key.raster_bits.color_material = on;
    stamp_material(ctx);
    stamp_scene_color(ctx);
    ctx.touch(Feed::Lights);
}

// False when the capability is not this library's.
bool es1_enable_toggle(es1_context& ctx, GLenum cap, bool on) {
    if (const std::optional<int> light = index_in(cap, GL_LIGHT0, kLights)) {
        set_light_enable(ctx, *light, on);
        return true;
    }
    switch (cap) {
    case GL_POINT_SMOOTH:
        ctx.points.smooth = on;
        break;
    case GL_POINT_SPRITE_OES:
        ctx.points.sprite = on;
        break;
    case GL_LINE_SMOOTH:
        ctx.lines.smooth = on;
        ctx.touch(Feed::Lines);
        break;
    case GL_SAMPLE_ALPHA_TO_ONE:
        ctx.sample_alpha_to_one = on;
        break;
    case GL_NORMALIZE:
        ctx.key.transform_bits.normalize = on;
        break;
    case GL_MATRIX_PALETTE_OES:
        ctx.key.transform_bits.palette = on;
        break;
    case GL_ALPHA_FACTOR_KYX:
        ctx.key.transform_bits.alpha_factor = on;
        break;
    case GL_CLIP_PLANE0:
        ctx.key.raster_bits.clip_plane = on;
        break;
    case GL_COLOR_MATERIAL:
        set_color_material(ctx, on);
        break;
    case GL_LIGHTING:
        ctx.key.transform_bits.lighting = on;
        ctx.update_varying_color();
        break;
    case GL_FOG:
        ctx.fog.enabled = on;
        es1_update_fog_state(ctx);
        break;
    case GL_ALPHA_TEST:
        if (!ctx.alpha_test.in_shader) return false;
        if (std::exchange(ctx.alpha_test.enabled, on) != on) ctx.stamp_alpha_test();
        break;
    case GL_RESCALE_NORMAL:
        if (std::exchange(ctx.rescale_normal, on) != on)
            ctx.changes.stamp(ctx.palette.rescale_changed);
        break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP_OES:
    case GL_TEXTURE_GEN_STR_OES:
        set_texture_enable(ctx, cap, on);
        break;
    default:
        return false;
    }
    return true;
}

}  // namespace

K17_API void yglDrvAPI_glEnable(GLenum cap) {
    es1_context* ctx = entry_context();
    if (ctx && !es1_enable_toggle(*ctx, cap, true)) gl2.glEnable(cap);
}

K17_API void yglDrvAPI_glDisable(GLenum cap) {
    es1_context* ctx = entry_context();
    if (ctx && !es1_enable_toggle(*ctx, cap, false)) gl2.glDisable(cap);
}

}  // namespace k17::es1
