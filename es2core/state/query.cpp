// The glGet* entries, which share one table of queries, and the strings.
#include "framebuffer/render_targets.h"
#include "program/program.h"
#include "state/raster_state.h"
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

// Normalised values are colour-like: as integers they span the whole positive range.
enum class SourceKind { Integer, Float, Normalized };

struct Values {
    SourceKind kind = SourceKind::Integer;
    size_t count = 0;
    std::array<GLint, 16> integers = {};
    std::array<float, 4> floats = {};
};

template <class... T>
Values integers(T... values) {
    return {SourceKind::Integer, sizeof...(values), {static_cast<GLint>(values)...}};
}

template <class... T>
Values floats(T... values) {
    return {SourceKind::Float, sizeof...(values), {}, {values...}};
}

Values normalized(float value) { return {SourceKind::Normalized, 1, {}, {value}}; }
Values color(SourceKind kind, const Color& value) { return {kind, value.size(), {}, value}; }
Values box(const Rect& rect) { return integers(rect.x, rect.y, rect.width, rect.height); }

Values bound_texture(const es2_context& ctx, GLenum target) {
    return integers(es2_bound_texture(ctx, target)->name);
}

Values compressed_formats() {
    Values values;
    for (const BlockFormat& format : kBlockFormats) values.integers[values.count++] = format.gl;
    for (GLenum format = kFirstPalettedFormat; format <= kLastPalettedFormat; ++format)
        values.integers[values.count++] = format;
    return values;
}

struct ReadPair {
    int32_t code;
    GLenum format;
    GLenum type;
};

constexpr ReadPair kReadPairs[] = {
    {DW_SURFACE_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {DW_SURFACE_RGBA4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {DW_SURFACE_RGBA5551, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {DW_SURFACE_RGBX8888, GL_RGB, GL_UNSIGNED_BYTE},
    {DW_SURFACE_RGBA16F, GL_RGBA, GL_HALF_FLOAT_OES},
    {DW_SURFACE_RGB16F, GL_RGB, GL_HALF_FLOAT_OES},
};

ReadPair preferred_read_pair(const es2_context& ctx) {
    const dw_surface* surface = es2_get_read_surface(ctx).color.surface;
    const ReadPair* row =
        surface ? find_row(kReadPairs, &ReadPair::code, surface->format) : nullptr;
    return row ? *row : ReadPair{DW_SURFACE_NONE, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Constant registers that the driver keeps for itself.
constexpr int32_t kReservedVertexConstants = 5;
constexpr int32_t kReservedFragmentConstants = 2;

struct Query {
    GLenum pname;
    Values (*get)(const es2_context& ctx);
};

// The capabilities of glEnable are answered from their own table. GL_STENCIL_BACK_WRITEMASK has
// never been answered.
#define QUERY(pname, values)                                                \
    {                                                                       \
        pname, []([[maybe_unused]] const es2_context& c) { return values; } \
    }
constexpr Query kQueries[] = {
    // Bindings
    QUERY(GL_ACTIVE_TEXTURE, integers(GL_TEXTURE0 + c.active_unit)),
    QUERY(GL_TEXTURE_BINDING_2D, bound_texture(c, GL_TEXTURE_2D)),
    QUERY(GL_TEXTURE_BINDING_3D_OES, bound_texture(c, GL_TEXTURE_3D_OES)),
    QUERY(GL_TEXTURE_BINDING_CUBE_MAP, bound_texture(c, GL_TEXTURE_CUBE_MAP)),
    QUERY(GL_TEXTURE_BINDING_YUV_TVX, bound_texture(c, GL_TEXTURE_YUV_TVX)),
    QUERY(GL_ARRAY_BUFFER_BINDING, integers(c.array_buffer->name)),
    QUERY(GL_ELEMENT_ARRAY_BUFFER_BINDING, integers(c.element_buffer->name)),
    QUERY(GL_FRAMEBUFFER_BINDING, integers(c.framebuffer->name)),
    QUERY(GL_RENDERBUFFER_BINDING, integers(c.renderbuffer->name)),
    QUERY(GL_CURRENT_PROGRAM, integers(c.program ? c.program->name : 0)),

    // Rasterisation
    QUERY(GL_VIEWPORT, box(c.viewport)),
    QUERY(GL_SCISSOR_BOX, box(c.scissor)),
    QUERY(GL_DEPTH_RANGE, floats(c.depth_near, c.depth_far)),
    QUERY(GL_LINE_WIDTH, floats(c.line_width)),
    QUERY(GL_CULL_FACE_MODE, integers(c.cull_face)),
    QUERY(GL_FRONT_FACE, integers(c.front_face)),
    QUERY(GL_POLYGON_OFFSET_FACTOR, floats(c.polygon_offset_factor)),
    QUERY(GL_POLYGON_OFFSET_UNITS, floats(c.polygon_offset_units)),
    QUERY(GL_SAMPLE_COVERAGE_VALUE, floats(c.sample_coverage)),
    QUERY(GL_SAMPLE_COVERAGE_INVERT, integers(c.sample_coverage_invert)),
    QUERY(GL_WRITEONLY_RENDERING_TVX, integers(c.write_only)),

    // Per-fragment operations
    QUERY(GL_FOG_COLOR, color(SourceKind::Float, c.fog_color)),
    QUERY(GL_ALPHA_TEST_FUNC, integers(c.alpha_function)),
    QUERY(GL_ALPHA_TEST_REF, normalized(c.alpha_reference)),
    QUERY(GL_STENCIL_FUNC, integers(c.stencil[DW_FACE_FRONT].function)),
    QUERY(GL_STENCIL_REF, integers(c.stencil[DW_FACE_FRONT].reference)),
    QUERY(GL_STENCIL_VALUE_MASK, integers(c.stencil[DW_FACE_FRONT].value_mask)),
    QUERY(GL_STENCIL_FAIL, integers(c.stencil[DW_FACE_FRONT].fail)),
    QUERY(GL_STENCIL_PASS_DEPTH_FAIL, integers(c.stencil[DW_FACE_FRONT].depth_fail)),
    QUERY(GL_STENCIL_PASS_DEPTH_PASS, integers(c.stencil[DW_FACE_FRONT].pass)),
    QUERY(GL_STENCIL_BACK_FUNC, integers(c.stencil[DW_FACE_BACK].function)),
    QUERY(GL_STENCIL_BACK_REF, integers(c.stencil[DW_FACE_BACK].reference)),
    QUERY(GL_STENCIL_BACK_VALUE_MASK, integers(c.stencil[DW_FACE_BACK].value_mask)),
    QUERY(GL_STENCIL_BACK_FAIL, integers(c.stencil[DW_FACE_BACK].fail)),
    QUERY(GL_STENCIL_BACK_PASS_DEPTH_FAIL, integers(c.stencil[DW_FACE_BACK].depth_fail)),
    QUERY(GL_STENCIL_BACK_PASS_DEPTH_PASS, integers(c.stencil[DW_FACE_BACK].pass)),
    QUERY(GL_DEPTH_FUNC, integers(c.depth_function)),
    QUERY(GL_BLEND_SRC_RGB, integers(c.blend.source_rgb)),
    QUERY(GL_BLEND_SRC_ALPHA, integers(c.blend.source_alpha)),
    QUERY(GL_BLEND_DST_RGB, integers(c.blend.destination_rgb)),
    QUERY(GL_BLEND_DST_ALPHA, integers(c.blend.destination_alpha)),
    QUERY(GL_BLEND_EQUATION_RGB, integers(c.blend.equation_rgb)),
    QUERY(GL_BLEND_EQUATION_ALPHA, integers(c.blend.equation_alpha)),
    QUERY(GL_BLEND_COLOR, color(SourceKind::Normalized, c.blend.color)),
    QUERY(GL_LOGIC_OP_MODE, integers(c.logic_operation)),

    // Write masks and clear values
    QUERY(GL_COLOR_WRITEMASK,
          integers(c.color_mask[0], c.color_mask[1], c.color_mask[2], c.color_mask[3])),
    QUERY(GL_DEPTH_WRITEMASK, integers(c.depth_mask)),
    QUERY(GL_STENCIL_WRITEMASK, integers(c.stencil[DW_FACE_FRONT].write_mask)),
    QUERY(GL_COLOR_CLEAR_VALUE, color(SourceKind::Normalized, c.clear_color)),
    QUERY(GL_DEPTH_CLEAR_VALUE, normalized(c.clear_depth)),
    QUERY(GL_STENCIL_CLEAR_VALUE, integers(c.clear_stencil)),

    // Pixel storage and hints
    QUERY(GL_PACK_ALIGNMENT, integers(1 << c.pack_alignment_log2)),
    QUERY(GL_UNPACK_ALIGNMENT, integers(1 << c.unpack_alignment_log2)),
    QUERY(GL_GENERATE_MIPMAP_HINT, integers(c.hints.generate_mipmap)),
    QUERY(GL_TEXTURE_COMPRESSION_HINT, integers(c.hints.texture_compression)),
    QUERY(GL_FRAGMENT_SHADER_DERIVATIVE_HINT_OES, integers(c.hints.shader_derivative)),

    // The current render targets
    QUERY(GL_RED_BITS, integers(c.bits.red)),
    QUERY(GL_GREEN_BITS, integers(c.bits.green)),
    QUERY(GL_BLUE_BITS, integers(c.bits.blue)),
    QUERY(GL_ALPHA_BITS, integers(c.bits.alpha)),
    QUERY(GL_DEPTH_BITS, integers(c.bits.depth)),
    QUERY(GL_STENCIL_BITS, integers(c.bits.stencil)),
    QUERY(GL_SAMPLE_BUFFERS, integers(c.bits.samples > 1)),
    QUERY(GL_SAMPLES, integers(c.bits.samples)),
    QUERY(GL_IMPLEMENTATION_COLOR_READ_FORMAT, integers(preferred_read_pair(c).format)),
    QUERY(GL_IMPLEMENTATION_COLOR_READ_TYPE, integers(preferred_read_pair(c).type)),

    // Limits
    QUERY(GL_SUBPIXEL_BITS, integers(c.limits.subpixel_bits)),
    QUERY(GL_MAX_TEXTURE_SIZE, integers(1 << c.limits.log2_2d_size)),
    QUERY(GL_MAX_CUBE_MAP_TEXTURE_SIZE, integers(1 << c.limits.log2_cube_map_size)),
    QUERY(GL_MAX_3D_TEXTURE_SIZE_OES, integers(1 << c.limits.log2_3d_size)),
    QUERY(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, integers(c.limits.anisotropy)),
    QUERY(GL_MAX_RENDERBUFFER_SIZE, integers(kMaxRenderSize)),
    QUERY(GL_MAX_VIEWPORT_DIMS, integers(c.limits.viewport_width, c.limits.viewport_height)),
    QUERY(GL_ALIASED_POINT_SIZE_RANGE,
          floats(c.limits.point_size_range[0], c.limits.point_size_range[1])),
    QUERY(GL_ALIASED_LINE_WIDTH_RANGE,
          floats(c.limits.line_width_range[0], c.limits.line_width_range[1])),
    QUERY(GL_MAX_VERTEX_ATTRIBS, integers(c.limits.vertex_attributes)),
    QUERY(GL_MAX_VARYING_VECTORS, integers(c.limits.varying_vectors)),
    QUERY(GL_MAX_VERTEX_UNIFORM_VECTORS,
          integers(c.limits.vertex_constants - kReservedVertexConstants)),
    QUERY(GL_MAX_FRAGMENT_UNIFORM_VECTORS,
          integers(c.limits.fragment_constants - kReservedFragmentConstants)),
    QUERY(GL_MAX_TEXTURE_IMAGE_UNITS, integers(c.limits.fragment_texture_units)),
    QUERY(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, integers(c.limits.vertex_texture_units)),
    QUERY(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, integers(c.limits.texture_units())),

    // Formats
    QUERY(GL_NUM_COMPRESSED_TEXTURE_FORMATS, integers(compressed_formats().count)),
    QUERY(GL_COMPRESSED_TEXTURE_FORMATS, compressed_formats()),
    QUERY(GL_NUM_PROGRAM_BINARY_FORMATS_OES, integers(1)),
    QUERY(GL_PROGRAM_BINARY_FORMATS_OES, integers(GL_K10_BINARY_TVX)),
    QUERY(GL_NUM_SHADER_BINARY_FORMATS, integers(0)),
    QUERY(GL_SHADER_BINARY_FORMATS, integers()),
    QUERY(GL_SHADER_COMPILER, integers(GL_TRUE)),
};
#undef QUERY

// An unknown name records GL_INVALID_ENUM and has no values.
Values es2_query_state(const es2_context& ctx, GLenum pname) {
    if (const Query* query = find_row(kQueries, &Query::pname, pname)) return query->get(ctx);
    if (const std::optional<uint32_t> bit = enable_bit(pname))
        return integers(ctx.enables.has(*bit));
    return fail<Values>(GL_INVALID_ENUM);
}

// Unlike the standard's, a negative float is false.
GLboolean as_boolean(const Values& values, size_t i) {
    return values.kind == SourceKind::Integer ? values.integers[i] != 0 : values.floats[i] > 0;
}

GLint as_integer(const Values& values, size_t i) {
    constexpr float kLargestFloatBelowIntMax = 2147483520.0f;
    if (values.kind == SourceKind::Integer) return values.integers[i];
    if (values.kind == SourceKind::Float) return truncate_to_int(values.floats[i]);
    const float scaled = values.floats[i] * kLargestFloatBelowIntMax;
    return truncate_to_int(scaled) - (scaled != std::trunc(scaled) ? 1 : 0);
}

GLfloat as_float(const Values& values, size_t i) {
    return values.kind == SourceKind::Integer ? static_cast<GLfloat>(values.integers[i])
                                              : values.floats[i];
}

GLfixed as_fixed(const Values& values, size_t i) {
    return values.kind == SourceKind::Integer ? integer_to_fixed(values.integers[i])
                                              : to_fixed(values.floats[i]);
}

template <class T>
void es2_convert_query_values(const Values& values, T (*convert)(const Values&, size_t), T* out) {
    for (size_t i = 0; out && i < values.count; ++i) out[i] = convert(values, i);
}

template <class T>
void get_state(GLenum pname, T (*convert)(const Values&, size_t), T* params) {
    if (const es2_context* ctx = current_context())
        es2_convert_query_values(es2_query_state(*ctx, pname), convert, params);
}

struct NamedString {
    GLenum name;
    const char* text;
};

constexpr NamedString kStrings[] = {
    {GL_VENDOR, "Tarvix, Inc."},
    {GL_RENDERER, "TVX K17"},
    {GL_VERSION, "OpenGL ES 2.0"},
    {GL_SHADING_LANGUAGE_VERSION, "OpenGL ES GLSL ES 1.00"},
    // Applications search for a name with a blank after it, so the last one has its blank too.
    {GL_EXTENSIONS,
     "GL_TVX_compressed_NRX_texture GL_TVX_compressed_KTC_texture GL_TVX_performance_monitor "
     "GL_TVX_program_binary_K10 GL_TVX_tiled_rendering GL_EXT_texture_filter_anisotropic "
     "GL_EXT_texture_type_2_10_10_10_REV GL_EXT_bgra GL_OES_compressed_ETC1_RGB8_texture "
     "GL_OES_compressed_paletted_texture GL_OES_depth_texture GL_OES_depth24 GL_OES_EGL_image "
     "GL_OES_element_index_uint GL_OES_fbo_render_mipmap GL_OES_fragment_precision_high "
     "GL_OES_get_program_binary GL_OES_packed_depth_stencil GL_OES_rgb8_rgba8 "
     "GL_OES_standard_derivatives GL_OES_texture_3D GL_OES_texture_float "
     "GL_OES_texture_half_float GL_OES_texture_half_float_linear GL_OES_texture_npot "
     "GL_OES_vertex_half_float GL_OES_vertex_type_10_10_10_2 "},
};

}  // namespace

K17_API void ygl2DrvAPI_glGetBooleanv(GLenum pname, GLboolean* params) {
    get_state(pname, as_boolean, params);
}

K17_API void ygl2DrvAPI_glGetIntegerv(GLenum pname, GLint* params) {
    get_state(pname, as_integer, params);
}

K17_API void ygl2DrvAPI_glGetFloatv(GLenum pname, GLfloat* params) {
    get_state(pname, as_float, params);
}

K17_API void ygl2DrvAPI_glGetFixedvTVX(GLenum pname, GLfixed* params) {
    get_state(pname, as_fixed, params);
}

// Any query name is accepted, and answers with its first value.
K17_API GLboolean ygl2DrvAPI_glIsEnabled(GLenum cap) {
    const es2_context* ctx = current_context();
    return ctx && as_boolean(es2_query_state(*ctx, cap), 0);
}

// Never null, and never an error.
K17_API const GLubyte* ygl2DrvAPI_glGetString(GLenum name) {
    const NamedString* row =
        current_context() ? find_row(kStrings, &NamedString::name, name) : nullptr;
    return reinterpret_cast<const GLubyte*>(row ? row->text : "");
}

}  // namespace k17::es2
