// The queries for one array, clip plane, light or material. An error leaves the output untouched.
#include "state/state_values.h"

namespace k17::es1 {
namespace {

const ClientArray* array_of_pointer(const es1_context& ctx, GLenum pname) {
    const ClientArrays& arrays = ctx.arrays;
    switch (pname) {
    case GL_VERTEX_ARRAY_POINTER:
        return &arrays.vertex;
    case GL_NORMAL_ARRAY_POINTER:
        return &arrays.normal;
    case GL_COLOR_ARRAY_POINTER:
        return &arrays.color;
    case GL_TEXTURE_COORD_ARRAY_POINTER:
        return &arrays.texcoord[ctx.client_unit];
    case GL_WEIGHT_ARRAY_POINTER_OES:
        return &arrays.weight;
    case GL_MATRIX_INDEX_ARRAY_POINTER_OES:
        return &arrays.matrix_index;
    case GL_POINT_SIZE_ARRAY_POINTER_OES:
        return &arrays.point_size;
    default:
        return nullptr;
    }
}

StateValues clip_plane_state(const es1_context& ctx, GLenum plane) {
    return plane == GL_CLIP_PLANE0 ? floats(ctx.clip_plane.eye) : invalid_enum();
}

StateValues light_state(const es1_context& ctx, GLenum name, GLenum pname) {
    const std::optional<int> index = index_in(name, GL_LIGHT0, kLights);
    if (!index) return invalid_enum();
    const es1_light& light = ctx.lighting.lights[*index];
    switch (pname) {
    case GL_AMBIENT:
        return floats(light.ambient);
    case GL_DIFFUSE:
        return floats(light.diffuse);
    case GL_SPECULAR:
        return floats(light.specular);
    case GL_POSITION:
        return floats(light.homogeneous_position);
    case GL_SPOT_DIRECTION:
        return floats(light.spot_direction);
    case GL_SPOT_EXPONENT:
        return floats(light.spot_exponent);
    case GL_SPOT_CUTOFF:
        return floats(light.spot_cutoff);
    case GL_CONSTANT_ATTENUATION:
        return floats(light.constant_attenuation);
    case GL_LINEAR_ATTENUATION:
        return floats(light.linear_attenuation);
    case GL_QUADRATIC_ATTENUATION:
        return floats(light.quadratic_attenuation);
    default:
        return invalid_enum();
    }
}

// Front and back share one material, so the face is not examined.
StateValues material_state(const es1_context& ctx, GLenum pname) {
    const Material& material = ctx.lighting.material;
    const bool tracks_color = ctx.key.raster_bits.color_material;
    switch (pname) {
    case GL_AMBIENT:
        return floats(tracks_color ? ctx.current.color : material.ambient);
    case GL_DIFFUSE:
        return floats(tracks_color ? ctx.current.color : material.diffuse);
    case GL_SPECULAR:
        return floats(material.specular);
    case GL_EMISSION:
        return floats(material.emission);
    case GL_SHININESS:
        return floats(material.shininess);
    default:
        return invalid_enum();
    }
}

}  // namespace

K17_API void yglDrvAPI_glGetPointerv(GLenum pname, void** params) {
    const es1_context* ctx = current_context(params);
    if (!ctx) return;
    const ClientArray* array = array_of_pointer(*ctx, pname);
    if (!array) return es1_set_error(GL_INVALID_ENUM);
    *params = const_cast<void*>(array->pointer);
}

K17_API void yglDrvAPI_glGetClipPlanef(GLenum plane, GLfloat* equation) {
    if (const es1_context* ctx = current_context(equation))
        write_floats(clip_plane_state(*ctx, plane), equation);
}

K17_API void yglDrvAPI_glGetClipPlanex(GLenum plane, GLfixed* equation) {
    if (const es1_context* ctx = current_context(equation))
        write_fixed(clip_plane_state(*ctx, plane), equation);
}

K17_API void yglDrvAPI_glGetLightfv(GLenum light, GLenum pname, GLfloat* params) {
    if (const es1_context* ctx = current_context(params))
        write_floats(light_state(*ctx, light, pname), params);
}

K17_API void yglDrvAPI_glGetLightxv(GLenum light, GLenum pname, GLfixed* params) {
    if (const es1_context* ctx = current_context(params))
        write_fixed(light_state(*ctx, light, pname), params);
}

K17_API void yglDrvAPI_glGetMaterialfv(GLenum, GLenum pname, GLfloat* params) {
    if (const es1_context* ctx = current_context(params))
        write_floats(material_state(*ctx, pname), params);
}

K17_API void yglDrvAPI_glGetMaterialxv(GLenum, GLenum pname, GLfixed* params) {
    if (const es1_context* ctx = current_context(params))
        write_fixed(material_state(*ctx, pname), params);
}

}  // namespace k17::es1
