// The entries that set lights, the light model and the material.
#include "state/parameters.h"

namespace k17::es1 {
namespace {

constexpr float kMaxExponent = 128;
constexpr float kMaxSpotCutoff = 90;
constexpr float kRadiansPerDegree = 0.017453292f;

int light_value_count(GLenum pname) {
    if (pname == GL_SPOT_DIRECTION) return 3;
    return is_one_of(pname, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION) ? 4 : 1;
}

int model_value_count(GLenum pname) { return pname == GL_LIGHT_MODEL_AMBIENT ? 4 : 1; }

int material_value_count(GLenum pname) {
    const bool is_color =
        is_one_of(pname, GL_AMBIENT, GL_DIFFUSE, GL_AMBIENT_AND_DIFFUSE, GL_SPECULAR, GL_EMISSION);
    return is_color ? 4 : 1;
}

void set_position(es1_light& light, const es1_matrix& modelview, Vec4 position) {
    if (!modelview.is_identity()) es1_transform_vec4(modelview, position, position);
    light.position = light.homogeneous_position = position;
    if (const float w = position[3]; w == 0.0f) {
        es1_normalize_vec3(light.direction, xyz(position));
        const auto [x, y, z] = light.direction;
        es1_normalize3(light.half_vector, x, y, z + 1.0f);
    } else if (w != 1.0f) {
        const float reciprocal = 1.0f / w;
        for (int i = 0; i < 3; ++i) light.position[i] *= reciprocal;
    }
}

void set_spot_direction(es1_light& light, const es1_matrix& modelview, Vec3 direction) {
    if (!modelview.is_identity()) es1_transform_dir3(modelview, direction, direction);
    light.spot_direction = direction;
    es1_normalize_vec3(light.unit_spot_direction, direction);
}

bool set_spot_cutoff(es1_light& light, float degrees) {
    if (degrees != kNoSpotCutoff && !(degrees >= 0 && degrees <= kMaxSpotCutoff))
        return fail(GL_INVALID_VALUE);
    light.spot_cutoff = degrees;
    light.spot_cosine =
        static_cast<float>(std::cos(static_cast<double>(degrees * kRadiansPerDegree)));
    return true;
}

void set_light(es1_context& ctx, GLenum name, GLenum pname, const Vec4& values) {
    const std::optional<int> index = index_in(name, GL_LIGHT0, kLights);
    if (!index) return es1_set_error(GL_INVALID_ENUM);
    ctx.touch(Feed::Lights);
    LightingState& state = ctx.lighting;
    es1_light& light = state.lights[*index];
    switch (pname) {
    case GL_AMBIENT:
        light.ambient = values;
        return stamp_light_colors(ctx, *index);
    case GL_DIFFUSE:
        light.diffuse = values;
        return stamp_light_colors(ctx, *index);
    case GL_SPECULAR:
        light.specular = values;
        return stamp_light_colors(ctx, *index);
    case GL_POSITION:
        set_position(light, ctx.matrices.top(kModelview), values);
        return stamp_light_type(ctx, *index);
    case GL_SPOT_DIRECTION:
        return set_spot_direction(light, ctx.matrices.top(kModelview), xyz(values));
    case GL_SPOT_EXPONENT:
        return set_in_range(light.spot_exponent, values[0], 0, kMaxExponent);
    case GL_SPOT_CUTOFF:
        if (set_spot_cutoff(light, values[0])) stamp_light_type(ctx, *index);
        return;
    case GL_CONSTANT_ATTENUATION:
        return set_non_negative(light.constant_attenuation, values[0]);
    case GL_LINEAR_ATTENUATION:
        return set_non_negative(light.linear_attenuation, values[0]);
    case GL_QUADRATIC_ATTENUATION:
        return set_non_negative(light.quadratic_attenuation, values[0]);
    default:
        return es1_set_error(GL_INVALID_ENUM);
    }
}

void set_light_model(es1_context& ctx, GLenum pname, const Vec4& values) {
    LightingState& state = ctx.lighting;
    ctx.touch(Feed::Lights);
    if (pname == GL_LIGHT_MODEL_TWO_SIDE) {
        state.two_sided = values[0] != 0.0f;
    } else if (pname == GL_LIGHT_MODEL_AMBIENT) {
        state.model_ambient = values;
        stamp_scene_color(ctx);
    } else {
        es1_set_error(GL_INVALID_ENUM);
    }
}

void set_material(es1_context& ctx, GLenum face, GLenum pname, const Vec4& values) {
    if (face != GL_FRONT_AND_BACK) return es1_set_error(GL_INVALID_ENUM);
    LightingState& state = ctx.lighting;
    ctx.touch(Feed::Lights);
    Material& material = state.material;
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_AMBIENT_AND_DIFFUSE:
        if (pname != GL_DIFFUSE) material.ambient = values;
        if (pname != GL_AMBIENT) material.diffuse = values;
        stamp_scene_color(ctx);
        return stamp_material(ctx);
    case GL_SPECULAR:
        material.specular = values;
        return stamp_material(ctx);
    case GL_EMISSION:
        material.emission = values;
        return stamp_scene_color(ctx);
    case GL_SHININESS:
        return set_in_range(material.shininess, values[0], 0, kMaxExponent);
    default:
        return es1_set_error(GL_INVALID_ENUM);
    }
}

}  // namespace

K17_API void yglDrvAPI_glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    if (es1_context* ctx = entry_context(params))
        set_light(*ctx, light, pname, read_floats(params, light_value_count(pname)));
}

K17_API void yglDrvAPI_glLightxv(GLenum light, GLenum pname, const GLfixed* params) {
    if (es1_context* ctx = entry_context(params))
        set_light(*ctx, light, pname, read_fixed(params, light_value_count(pname)));
}

K17_API void yglDrvAPI_glLightf(GLenum light, GLenum pname, GLfloat param) {
    if (es1_context* ctx = scalar_entry_context(light_value_count(pname)))
        set_light(*ctx, light, pname, {param});
}

K17_API void yglDrvAPI_glLightx(GLenum light, GLenum pname, GLfixed param) {
    yglDrvAPI_glLightf(light, pname, from_fixed(param));
}

K17_API void yglDrvAPI_glLightModelfv(GLenum pname, const GLfloat* params) {
    if (es1_context* ctx = entry_context(params))
        set_light_model(*ctx, pname, read_floats(params, model_value_count(pname)));
}

K17_API void yglDrvAPI_glLightModelxv(GLenum pname, const GLfixed* params) {
    if (es1_context* ctx = entry_context(params))
        set_light_model(*ctx, pname, read_fixed(params, model_value_count(pname)));
}

K17_API void yglDrvAPI_glLightModelf(GLenum pname, GLfloat param) {
    if (es1_context* ctx = scalar_entry_context(model_value_count(pname)))
        set_light_model(*ctx, pname, {param});
}

K17_API void yglDrvAPI_glLightModelx(GLenum pname, GLfixed param) {
    yglDrvAPI_glLightModelf(pname, from_fixed(param));
}

K17_API void yglDrvAPI_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
    if (es1_context* ctx = entry_context(params))
        set_material(*ctx, face, pname, read_floats(params, material_value_count(pname)));
}

K17_API void yglDrvAPI_glMaterialxv(GLenum face, GLenum pname, const GLfixed* params) {
    if (es1_context* ctx = entry_context(params))
        set_material(*ctx, face, pname, read_fixed(params, material_value_count(pname)));
}

K17_API void yglDrvAPI_glMaterialf(GLenum face, GLenum pname, GLfloat param) {
    if (es1_context* ctx = scalar_entry_context(material_value_count(pname)))
        set_material(*ctx, face, pname, {param});
}

K17_API void yglDrvAPI_glMaterialx(GLenum face, GLenum pname, GLfixed param) {
    yglDrvAPI_glMaterialf(face, pname, from_fixed(param));
}

}  // namespace k17::es1
