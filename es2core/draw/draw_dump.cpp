// Writes a description of each draw to the dump file, in the markup that the dump tools read.
#include "draw/draw_dump.h"

#include <bit>
#include <cstdarg>

#include "os/file.h"
#include "program/program.h"

namespace k17::es2 {
namespace {

constexpr std::string_view kPixelCounter = "SC_NO_PIXELS_POST_EZ";

// In the order of the dw_enable bits. The tools know "polygoh_mode" by this spelling.
constexpr const char* kEnableNames[] = {
    "blend",
    "cull_face",
    "depth_test",
    "dither",
    "polygon_offset",
    "sample_coverage",
    "sample_alpha_to_coverage",
    "scissor_test",
    "stencil_test",
    "polygoh_mode",
    "fog_enable",
    "vs_exports_fog",
    "viewport_xform",
    "clip_test",
    "alpha_test",
    "last_pixel",
    "multisample",
    "logic_op",
};

struct TypeName {
    GLenum type;
    const char* name;
};

#define TYPE_NAME(type) \
    { type, #type }
constexpr TypeName kTypeNames[] = {
    TYPE_NAME(GL_FLOAT),
    TYPE_NAME(GL_FLOAT_VEC2),
    TYPE_NAME(GL_FLOAT_VEC3),
    TYPE_NAME(GL_FLOAT_VEC4),
    TYPE_NAME(GL_INT_VEC2),
    TYPE_NAME(GL_INT_VEC3),
    TYPE_NAME(GL_INT_VEC4),
    TYPE_NAME(GL_BOOL),
    TYPE_NAME(GL_BOOL_VEC2),
    TYPE_NAME(GL_BOOL_VEC3),
    TYPE_NAME(GL_BOOL_VEC4),
    TYPE_NAME(GL_FLOAT_MAT2),
    TYPE_NAME(GL_FLOAT_MAT3),
    TYPE_NAME(GL_FLOAT_MAT4),
    TYPE_NAME(GL_SAMPLER_2D),
    TYPE_NAME(GL_SAMPLER_CUBE),
    TYPE_NAME(GL_SAMPLER_2D_YUYV_TVX),
    TYPE_NAME(GL_SAMPLER_2D_UYVY_TVX),
};
#undef TYPE_NAME

// The file is closed after every piece, so that it is complete up to a draw that hangs or crashes.
[[gnu::format(printf, 1, 2)]] void append(const char* format, ...) {
    std::FILE* file = DeviceFileOpen("primdump.log", "a");
    if (!file) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fclose(file);
}

// The dump uses the monitor entries, whose errors are not the application's.
class KeepError {
public:
    explicit KeepError(es2_context& ctx) : ctx_(ctx), error_(ctx.error) {}
    ~KeepError() { ctx_.error = error_; }

private:
    es2_context& ctx_;
    GLenum error_;
};

std::optional<GLuint> find_pixel_counter(GLuint group) {
    GLint count = 0;
    ygl2DrvAPI_glGetPerfMonitorCountersTVX(group, &count, nullptr, 0, nullptr);
    OsVector<GLuint> counters;
    if (!counters.resize(count)) return std::nullopt;
    ygl2DrvAPI_glGetPerfMonitorCountersTVX(group, nullptr, nullptr, count, counters.data());
    for (const GLuint counter : counters) {
        char name[1024] = {};
        ygl2DrvAPI_glGetPerfMonitorCounterStringTVX(group, counter, sizeof name, nullptr, name);
        if (name == kPixelCounter) return counter;
    }
    return std::nullopt;
}

// 0 when the back end has no such counter.
GLuint create_pixel_monitor() {
    GLint count = 0;
    ygl2DrvAPI_glGetPerfMonitorGroupsTVX(&count, 0, nullptr);
    OsVector<GLuint> groups;
    if (!groups.resize(count)) return 0;
    ygl2DrvAPI_glGetPerfMonitorGroupsTVX(nullptr, count, groups.data());
    for (const GLuint group : groups) {
        const std::optional<GLuint> counter = find_pixel_counter(group);
        if (!counter) continue;
        GLuint monitor = 0;
        ygl2DrvAPI_glGenPerfMonitorsTVX(1, &monitor);
        ygl2DrvAPI_glSelectPerfMonitorCountersTVX(monitor, GL_TRUE, group, 1, &*counter);
        return monitor;
    }
    return 0;
}

void dump_enables(const es2_context& ctx) {
    append("<state>\n<cull_face_mode>%x</cull_face_mode>\n<enable_flags", ctx.cull_face);
    for (size_t bit = 0; bit < std::size(kEnableNames); ++bit)
        append(" %s=\"%d\"", kEnableNames[bit], ctx.enables.has(1u << bit));
    append(">%08x</enable_flags>\n", ctx.enables.flags);
    append("<write_masks r=\"%d\" g=\"%d\" b=\"%d\" a=\"%d\" s=\"%d\" />\n", ctx.color_mask[0],
           ctx.color_mask[1], ctx.color_mask[2], ctx.color_mask[3],
           ctx.stencil[DW_FACE_FRONT].write_mask);
}

void dump_rect(const char* tag, const Rect& rect) {
    append("<%s x=\"%d\" y=\"%d\" w=\"%d\" h=\"%d\" />\n", tag, rect.x, rect.y, rect.width,
           rect.height);
}

// The alpha reference is written as a byte, and the blend colour as 0xRRGGBBAA.
void dump_fragment_state(const es2_context& ctx) {
    uint32_t blend_color = 0;
    for (const float channel : ctx.blend.color)
        blend_color = blend_color << 8 | unit_to_byte(channel);

    const std::pair<const char*, uint32_t> values[] = {
        {"alpha_func", ctx.alpha_function},
        {"alpha_ref", unit_to_byte(ctx.alpha_reference)},
        {"blend_color", blend_color},
        {"blend_dst_alpha", ctx.blend.destination_alpha},
        {"blend_dst_rgb", ctx.blend.destination_rgb},
        {"blend_eqn_alpha", ctx.blend.equation_alpha},
        {"blend_eqn_rgb", ctx.blend.equation_rgb},
        {"blend_src_alpha", ctx.blend.source_alpha},
        {"blend_src_rgb", ctx.blend.source_rgb},
        {"depth_func", ctx.depth_function},
        {"logic_op_mode", ctx.logic_operation},
    };
    for (const auto& [tag, value] : values)
        append("<%s>%d</%s>\n", tag, static_cast<int32_t>(value), tag);
    dump_rect("scissor_rect", ctx.scissor);
    dump_rect("viewport_rect", ctx.viewport);
}

uint32_t source_hash(std::string_view text) {
    uint32_t hash = 0;
    for (const char c : text) hash = std::rotl(hash ^ static_cast<uint32_t>(int8_t(c)), 7);
    return hash;
}

void dump_source(const char* tag, const Text& source) {
    const char* text = source ? source.get() : "";
    append("<%s hash=\"%8X\">\n%s\n</%s>\n", tag, source_hash(text), text, tag);
}

void dump_constants(const char* tag, const OsVector<float>& constants) {
    append("<%s count=\"%d\">\n", tag, static_cast<int>(constants.size()));
    for (const float value : constants) append("  %3.3f", value);
    append("</%s>\n", tag);
}

void dump_uniforms(const glsl_linker_data& linked) {
    const auto offset = [](const glsl_constant_place& place) {
        return place.reg < 0 ? -1 : float_index(place);
    };
    append("<uniform_info count=\"%d\">\n", static_cast<int>(linked.active_uniforms.size()));
    int number = 0;
    for (const glsl_active_uniform& uniform : linked.active_uniforms) {
        const TypeName* type = find_row(kTypeNames, &TypeName::type, uniform.type);
        const glsl_uniform_location& location = linked.locations[uniform.first_location];
        append(
            "<uniform number=\"%d\" name=\"%s\" array=\"%d\" arraysize=\"%d\" type=\"%d\" "
            "typename=\"%s\" vtx_ofs=\"%d\" frag_ofs=\"%d\" />\n",
            number++, uniform.name.c_str(), uniform.is_array,
            uniform.is_array ? uniform.array_size : 0, static_cast<int>(uniform.type),
            type ? type->name : "unknown type", offset(location.vertex), offset(location.fragment));
    }
    append("</uniform_info>\n</state>\n");
}

void dump_counter(GLuint monitor) {
    GLuint ready = 0;
    GLuint result[4] = {};
    ygl2DrvAPI_glGetPerfMonitorCounterDataTVX(monitor, GL_PERFMON_RESULT_AVAILABLE_TVX,
                                              sizeof ready, &ready, nullptr);
    ygl2DrvAPI_glGetPerfMonitorCounterDataTVX(monitor, GL_PERFMON_RESULT_TVX, sizeof result, result,
                                              nullptr);
    const auto [group, counter, low, high] = result;
    append(
        "<perfcounter group=\"%d\" counter=\"%d\" value=\"%08X%08X\" valuedec=\"%d\" "
        "ready=\"%d\" />\n",
        group, counter, high, low, low, ready);
}

void dump_transformed_vertices(const es2_context& ctx, GLsizei count) {
    uint32_t held = 0;
    const float* vertex = dw_primitive_query_xform_buffer(ctx.backend, &held);
    if (!vertex) return;
    // The application's count may include the leftovers of an unfinished primitive.
    const int vertices = static_cast<int>(std::min<uint32_t>(count, held));
    append("<transformed_primitive_buffer count=\"%d\">\n", vertices);
    for (int i = 0; i < vertices; ++i, vertex += 4)
        append("  %f %f %f %f\n", vertex[0], vertex[1], vertex[2], vertex[3]);
    append("</transformed_primitive_buffer>\n");
}

}  // namespace

void dump_framebuffer_binding(GLuint name) {
    append("<fbo target=\"%d\" />\n", static_cast<int>(name));
}

void DrawDump::begin(es2_context& ctx, GLsizei count) {
    ctx_ = &ctx;
    count_ = count;
    const KeepError keep(ctx);
    monitor_ = create_pixel_monitor();
    ygl2DrvAPI_glBeginPerfMonitorTVX(monitor_);

    const es2_program& program = *ctx.program;
    dump_enables(ctx);
    dump_fragment_state(ctx);
    dump_source("vertex_source", program.sources[DW_STAGE_VERTEX]);
    dump_source("fragment_source", program.sources[DW_STAGE_FRAGMENT]);
    dump_constants("vertex_uniform_floats", program.constants[DW_STAGE_VERTEX]);
    dump_constants("fragment_uniform_floats", program.constants[DW_STAGE_FRAGMENT]);
    dump_uniforms(*program.linked);
}

void DrawDump::end() const {
    const KeepError keep(*ctx_);
    ygl2DrvAPI_glEndPerfMonitorTVX(monitor_);
    dump_counter(monitor_);
    dump_transformed_vertices(*ctx_, count_);
    ygl2DrvAPI_glDeletePerfMonitorsTVX(1, &monitor_);
}

}  // namespace k17::es2
