// glGet*v, glIsEnabled and glGetString. A name that is not in the table goes to es2core.
#include "k17/find_row.h"
#include "state/state_values.h"

namespace k17::es1 {
namespace {

constexpr GLint kMaxTextureSize = 1024;
constexpr GLint kSubpixelBits = 2;
constexpr GLint kPalettedFormats = 10;
constexpr int kNamedClipPlanes = 6;

// Applications search for a name and its blank, so the last one has one too.
constexpr char kExtensions[] =
    "GL_TVX_compressed_NRX_texture "
    "GL_TVX_compressed_KTC_texture "
    "GL_ARB_texture_env_combine "
    "GL_ARB_texture_env_dot3 "
    "GL_ARB_texture_mirrored_repeat "
    "GL_ARB_vertex_buffer_object "
    "GL_KYX_compressed_texture_kyxtc "
    "GL_KYX_texture_compression_kyxtc "
    "GL_EXT_blend_equation_separate "
    "GL_EXT_blend_func_separate "
    "GL_EXT_blend_minmax "
    "GL_EXT_blend_subtract "
    "GL_EXT_stencil_wrap "
    "GL_OES_blend_equation_separate "
    "GL_OES_blend_func_separate "
    "GL_OES_blend_subtract "
    "GL_OES_compressed_ETC1_RGB8_texture "
    "GL_OES_compressed_paletted_texture "
    "GL_OES_draw_texture "
    "GL_OES_extended_matrix_palette "
    "GL_OES_framebuffer_object "
    "GL_OES_matrix_palette "
    "GL_OES_point_size_array "
    "GL_OES_point_sprite "
    "GL_OES_read_format "
    "GL_OES_stencil_wrap "
    "GL_OES_texture_cube_map "
    "GL_OES_texture_env_crossbar "
    "GL_OES_texture_mirrored_repeat ";

GLint es2_integer(GLenum pname) {
    GLint value = 0;
    gl2.glGetIntegerv(pname, &value);
    return value;
}

StateValues paletted_formats() {
    StateValues formats = {StateValues::Type::Integer, kPalettedFormats};
    for (int i = 0; i < kPalettedFormats; ++i) formats.values[i] = GL_PALETTE4_RGB8_OES + i;
    return formats;
}

struct Query {
    GLenum pname;
    StateValues (*read)(const es1_context& c);
};

// clang-format off
#define QUERY(pname, ...) {pname, []([[maybe_unused]] const es1_context& c) { return __VA_ARGS__; }}
#define ARRAY_QUERIES(name, suffix, array)                           \
    QUERY(name##suffix, integers(c.arrays.array.enabled)),           \
    QUERY(name##_TYPE##suffix, integers(c.arrays.array.type)),       \
    QUERY(name##_STRIDE##suffix, integers(c.arrays.array.stride)),   \
    QUERY(name##_BUFFER_BINDING##suffix, integers(c.arrays.array.buffer))
// clang-format on

constexpr Query kQueries[] = {
    QUERY(GL_CURRENT_COLOR, color(c.current.color)),
    QUERY(GL_CURRENT_NORMAL, floats(c.current.normal)),
    QUERY(GL_CURRENT_TEXTURE_COORDS, floats(c.current.texcoord[c.active_unit])),

    ARRAY_QUERIES(GL_VERTEX_ARRAY, , vertex),
    ARRAY_QUERIES(GL_NORMAL_ARRAY, , normal),
    ARRAY_QUERIES(GL_COLOR_ARRAY, , color),
    ARRAY_QUERIES(GL_TEXTURE_COORD_ARRAY, , texcoord[c.client_unit]),
    ARRAY_QUERIES(GL_WEIGHT_ARRAY, _OES, weight),
    ARRAY_QUERIES(GL_MATRIX_INDEX_ARRAY, _OES, matrix_index),
    ARRAY_QUERIES(GL_POINT_SIZE_ARRAY, _OES, point_size),
    QUERY(GL_VERTEX_ARRAY_SIZE, integers(c.arrays.vertex.size)),
    QUERY(GL_COLOR_ARRAY_SIZE, integers(c.arrays.color.size)),
    QUERY(GL_TEXTURE_COORD_ARRAY_SIZE, integers(c.arrays.texcoord[c.client_unit].size)),
    QUERY(GL_WEIGHT_ARRAY_SIZE_OES, integers(c.arrays.weight.size)),
    QUERY(GL_MATRIX_INDEX_ARRAY_SIZE_OES, integers(c.arrays.matrix_index.size)),
    QUERY(GL_ARRAY_BUFFER_BINDING, integers(c.array_buffer)),
    QUERY(GL_ELEMENT_ARRAY_BUFFER_BINDING, integers(c.element_array_buffer)),

    QUERY(GL_MATRIX_MODE, integers(c.matrices.mode)),
    QUERY(GL_MODELVIEW_STACK_DEPTH, integers(c.matrices.depth[kModelview] + 1)),
    QUERY(GL_PROJECTION_STACK_DEPTH, integers(c.matrices.depth[kProjection] + 1)),
    QUERY(GL_TEXTURE_STACK_DEPTH, integers(c.matrices.depth[texture_matrix(c.active_unit)] + 1)),
    QUERY(GL_MODELVIEW_MATRIX, floats(c.matrices.top(kModelview).m)),
    QUERY(GL_PROJECTION_MATRIX, floats(c.matrices.top(kProjection).m)),
    QUERY(GL_TEXTURE_MATRIX, floats(c.matrices.top(texture_matrix(c.active_unit)).m)),
    QUERY(GL_MATRIX_PALETTE_OES, integers(c.key.transform_bits.palette)),
    QUERY(GL_CURRENT_PALETTE_MATRIX_OES, integers(c.palette.current)),
    QUERY(GL_NORMALIZE, integers(c.key.transform_bits.normalize)),
    QUERY(GL_RESCALE_NORMAL, integers(c.rescale_normal)),
    QUERY(GL_CLIP_PLANE0, integers(c.key.raster_bits.clip_plane)),
    QUERY(GL_VIEWPORT, integers(c.viewport.x, c.viewport.y, c.viewport.width, c.viewport.height)),
    QUERY(GL_DEPTH_RANGE, floats(std::array{c.depth_near, c.depth_far})),

    QUERY(GL_LIGHTING, integers(c.key.transform_bits.lighting)),
    QUERY(GL_COLOR_MATERIAL, integers(c.key.raster_bits.color_material)),
    QUERY(GL_LIGHT_MODEL_TWO_SIDE, integers(c.lighting.two_sided)),
    QUERY(GL_LIGHT_MODEL_AMBIENT, floats(c.lighting.model_ambient)),
    QUERY(GL_SHADE_MODEL, integers(c.key.raster_bits.flat ? GL_FLAT : GL_SMOOTH)),

    QUERY(GL_POINT_SMOOTH, integers(c.points.smooth)),
    QUERY(GL_POINT_SPRITE_OES, integers(c.points.sprite)),
    QUERY(GL_POINT_SIZE, floats(c.points.size)),
    QUERY(GL_POINT_SIZE_MIN, floats(c.points.min_size)),
    QUERY(GL_POINT_SIZE_MAX, floats(c.points.max_size)),
    QUERY(GL_POINT_FADE_THRESHOLD_SIZE, floats(c.points.fade_threshold)),
    QUERY(GL_POINT_DISTANCE_ATTENUATION, floats(c.points.attenuation)),
    QUERY(GL_LINE_SMOOTH, integers(c.lines.smooth)),
    QUERY(GL_LINE_WIDTH, floats(c.lines.width)),

    QUERY(GL_ACTIVE_TEXTURE, integers(GL_TEXTURE0 + c.active_unit)),
    QUERY(GL_CLIENT_ACTIVE_TEXTURE, integers(GL_TEXTURE0 + c.client_unit)),
    QUERY(GL_TEXTURE_2D, integers(c.unit().enabled_2d)),
    QUERY(GL_TEXTURE_CUBE_MAP_OES, integers(c.unit().enabled_cube)),
    QUERY(GL_TEXTURE_GEN_STR_OES, integers(c.unit().generates)),

    QUERY(GL_FOG, integers(c.fog.enabled)),
    QUERY(GL_FOG_DENSITY, floats(c.fog.density)),
    QUERY(GL_FOG_START, floats(c.fog.start)),
    QUERY(GL_FOG_END, floats(c.fog.end)),
    QUERY(GL_FOG_MODE, integers(c.fog.mode)),
    QUERY(GL_FOG_COLOR, color(c.fog.color)),

    QUERY(GL_ALPHA_TEST, integers(c.alpha_test.enabled)),
    QUERY(GL_ALPHA_TEST_FUNC, integers(c.alpha_test.function)),
    QUERY(GL_ALPHA_TEST_REF, color(c.alpha_test.reference)),
    QUERY(GL_ALPHA_FACTOR_KYX, integers(c.key.transform_bits.alpha_factor)),
    QUERY(GL_ALPHA_FACTOR_VALUE_KYX, floats(c.alpha_factor)),
    QUERY(GL_SAMPLE_ALPHA_TO_ONE, integers(c.sample_alpha_to_one)),
    QUERY(GL_BLEND_DST, integers(es2_integer(GL_BLEND_DST_RGB))),
    QUERY(GL_BLEND_SRC, integers(es2_integer(GL_BLEND_SRC_RGB))),
    QUERY(GL_LOGIC_OP_MODE, integers(es2_integer(GL_LOGIC_OP_MODE))),
    QUERY(GL_COLOR_LOGIC_OP, integers(es2_integer(GL_COLOR_LOGIC_OP))),

    QUERY(GL_PERSPECTIVE_CORRECTION_HINT, integers(c.hints.perspective_correction)),
    QUERY(GL_POINT_SMOOTH_HINT, integers(c.hints.point_smooth)),
    QUERY(GL_LINE_SMOOTH_HINT, integers(c.hints.line_smooth)),
    QUERY(GL_FOG_HINT, integers(c.hints.fog)),
    QUERY(GL_GENERATE_MIPMAP_HINT, integers(c.hints.generate_mipmap)),

    QUERY(GL_SMOOTH_POINT_SIZE_RANGE, integers(1, kMaxPointSize)),
    QUERY(GL_ALIASED_POINT_SIZE_RANGE, integers(1, kMaxPointSize)),
    QUERY(GL_SMOOTH_LINE_WIDTH_RANGE, integers(1, 1)),
    QUERY(GL_ALIASED_LINE_WIDTH_RANGE, integers(1, 1)),
    QUERY(GL_MAX_LIGHTS, integers(kLights)),
    QUERY(GL_MAX_CLIP_PLANES, integers(1)),
    QUERY(GL_MAX_TEXTURE_SIZE, integers(kMaxTextureSize)),
    QUERY(GL_MAX_CUBE_MAP_TEXTURE_SIZE_OES, integers(kMaxTextureSize)),
    QUERY(GL_MAX_MODELVIEW_STACK_DEPTH, integers(kStackCapacity[kModelview])),
    QUERY(GL_MAX_PROJECTION_STACK_DEPTH, integers(kStackCapacity[kProjection])),
    QUERY(GL_MAX_TEXTURE_STACK_DEPTH, integers(kStackCapacity[kTextureMatrix0])),
    QUERY(GL_MAX_VIEWPORT_DIMS, integers(kMaxViewportSize, kMaxViewportSize)),
    QUERY(GL_SUBPIXEL_BITS, integers(kSubpixelBits)),
    QUERY(GL_MAX_TEXTURE_UNITS, integers(kTextureUnits)),
    QUERY(GL_MAX_VERTEX_UNITS_OES, integers(kVertexUnits)),
    QUERY(GL_MAX_PALETTE_MATRICES_OES, integers(kPaletteMatrices)),
    QUERY(GL_NUM_COMPRESSED_TEXTURE_FORMATS, integers(kPalettedFormats)),
    QUERY(GL_COMPRESSED_TEXTURE_FORMATS, paletted_formats()),
};

#undef ARRAY_QUERIES
#undef QUERY

// Nothing when the state is es2core's.
std::optional<StateValues> find_state(const es1_context& ctx, GLenum pname) {
    if (!ctx.alpha_test.in_shader &&
        is_one_of(pname, GL_ALPHA_TEST, GL_ALPHA_TEST_FUNC, GL_ALPHA_TEST_REF))
        return std::nullopt;
    if (const std::optional<int> light = index_in(pname, GL_LIGHT0, kLights))
        return integers(ctx.lighting.is_enabled(*light));
    if (const Query* query = find_row(kQueries, &Query::pname, pname)) return query->read(ctx);
    // The planes that do not exist have no value, but asking for them is no error.
    if (index_in(pname, GL_CLIP_PLANE0, kNamedClipPlanes)) return integers();
    return std::nullopt;
}

template <class T>
void get(GLenum pname, T* params, void (*write)(const StateValues&, T*),
         const Es2Slot<void (*)(GLenum, T*)>& es2_get) {
    const es1_context* ctx = current_context(params);
    if (!ctx) return;
    if (const std::optional<StateValues> state = find_state(*ctx, pname))
        return write(*state, params);
    es2_get ? es2_get(pname, params) : es1_set_error(GL_INVALID_ENUM);
}

const char* find_string(GLenum name) {
    switch (name) {
    case GL_VENDOR:
        return "Tarvix, Inc.";
    case GL_RENDERER:
        return "TVX K17";
    case GL_VERSION:
        return "OpenGL ES-CM 1.1";
    case GL_EXTENSIONS:
        return kExtensions;
    default:
        es1_set_error(GL_INVALID_ENUM);
        return nullptr;
    }
}

}  // namespace

K17_API void yglDrvAPI_glGetBooleanv(GLenum pname, GLboolean* params) {
    get(pname, params, write_booleans, gl2.glGetBooleanv);
}

K17_API void yglDrvAPI_glGetIntegerv(GLenum pname, GLint* params) {
    get(pname, params, write_integers, gl2.glGetIntegerv);
}

K17_API void yglDrvAPI_glGetFloatv(GLenum pname, GLfloat* params) {
    get(pname, params, write_floats, gl2.glGetFloatv);
}

K17_API void yglDrvAPI_glGetFixedv(GLenum pname, GLfixed* params) {
    get(pname, params, write_fixed, gl2.glGetFixedvTVX);
}

// Any state of the table answers, whether it is a capability or not.
K17_API GLboolean yglDrvAPI_glIsEnabled(GLenum cap) {
    const es1_context* ctx = current_context();
    if (!ctx) return GL_FALSE;
    const std::optional<StateValues> state = find_state(*ctx, cap);
    return state ? state->values[0] != 0 : gl2.glIsEnabled(cap);
}

K17_API const GLubyte* yglDrvAPI_glGetString(GLenum name) {
    return current_context() ? reinterpret_cast<const GLubyte*>(find_string(name)) : nullptr;
}

}  // namespace k17::es1
