// The shader entries. Compiling is glslfront's work.
#include "program/shader.h"

#include "core/objects.h"

namespace k17::es2 {
namespace {

constexpr EnumCode kStages[] = {
    {GL_VERTEX_SHADER, DW_STAGE_VERTEX},
    {GL_FRAGMENT_SHADER, DW_STAGE_FRAGMENT},
};

// The low, medium and high precisions report the same format, in either stage. The range is log2 of
// the largest magnitude, the precision in bits.
struct NumberFormat {
    GLint range;
    GLint precision;
};

constexpr NumberFormat kFloatFormat = {.range = 62, .precision = 24};
constexpr NumberFormat kIntegerFormat = {.range = 16, .precision = 0};

// The pieces of source text that glShaderSource receives.
struct SourcePieces {
    GLsizei count;
    const GLchar* const* strings;
    const GLint* lengths;

    size_t length(GLsizei i) const {
        return lengths && lengths[i] >= 0 ? lengths[i] : std::strlen(strings[i]);
    }

    // With the terminator; nothing when a piece is missing or the sum is too large.
    std::optional<int32_t> total_length() const {
        if (count < 0 || (count > 0 && !strings)) return std::nullopt;
        uint64_t total = 1;
        for (GLsizei i = 0; i < count; ++i) {
            if (!strings[i]) return std::nullopt;
            total += length(i);
            if (total > kMaxAllocation) return std::nullopt;
        }
        return static_cast<int32_t>(total);
    }
};

std::optional<GLint> shader_parameter(const es2_shader& shader, GLenum pname) {
    switch (pname) {
    case GL_SHADER_TYPE:
        return shader.type;
    case GL_DELETE_STATUS:
        return shader.delete_requested;
    case GL_COMPILE_STATUS:
        return shader.status == BuildStatus::Succeeded;
    case GL_INFO_LOG_LENGTH:
        return shader.info_log[0] ? static_cast<GLint>(std::strlen(shader.info_log)) + 1 : 0;
    case GL_SHADER_SOURCE_LENGTH:
        return shader.source_length;
    default:
        return std::nullopt;
    }
}

void get_shader_parameter(const es2_shader& shader, GLenum pname, GLint* params) {
    const std::optional<GLint> value = shader_parameter(shader, pname);
    if (!value) return es2_set_error(GL_INVALID_ENUM);
    store(params, *value);
}

}  // namespace

Text duplicate_text(std::string_view text) {
    Text copy = os_make_array<char>(text.size() + 1);
    if (copy) text.copy(copy.get(), text.size());
    return copy;
}

std::optional<dw_stage> stage_of(GLenum shader_type) {
    const std::optional<int32_t> code = code_of(kStages, shader_type);
    return code ? std::optional(static_cast<dw_stage>(*code)) : std::nullopt;
}

ShaderOrProgram* find_shader_or_program(const es2_context& ctx, GLuint name, ObjectFilter kind) {
    auto* object = find_object<ShaderOrProgram>(ctx.shared->shaders_and_programs, name);
    if (!object) return fail<ShaderOrProgram*>(GL_INVALID_VALUE);
    return kind(*object) ? object : fail<ShaderOrProgram*>(GL_INVALID_OPERATION);
}

es2_shader* find_shader(const es2_context& ctx, GLuint name) {
    return static_cast<es2_shader*>(find_shader_or_program(ctx, name, is_shader));
}

void release_shader(es2_context& ctx, es2_shader& shader) {
    es2_name_table_release(ctx.shared->shaders_and_programs, shader, destroy_shader, ctx);
}

void destroy_shader(es2_context&, es2_object_header& object) {
    auto& shader = static_cast<es2_shader&>(object);
    __free_shader_object(shader.compiled);
    os_delete(&shader);
}

K17_API GLuint ygl2DrvAPI_glCreateShader(GLenum type) {
    es2_context* ctx = current_context();
    if (!ctx) return 0;
    if (ctx->infinitely_fast()) return 1;
    if (!stage_of(type)) return fail<GLuint>(GL_INVALID_ENUM);

    OsPtr<es2_shader> shader = os_make<es2_shader>();
    if (!shader) return fail<GLuint>(GL_OUT_OF_MEMORY);
    shader->type = type;
    if (!insert_with_new_name(ctx->shared->shaders_and_programs, *shader))
        return fail<GLuint>(GL_OUT_OF_MEMORY);
    return shader.release()->name;
}

K17_API void ygl2DrvAPI_glShaderSource(GLuint name, GLsizei count, const GLchar* const* strings,
                                       const GLint* lengths) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_shader* shader = find_shader(*ctx, name);
    if (!shader) return;
    const SourcePieces pieces = {count, strings, lengths};
    const std::optional<int32_t> length = pieces.total_length();
    if (!length) return es2_set_error(GL_INVALID_VALUE);

    shader->source = os_make_array<char>(*length);
    shader->source_length = shader->source ? *length : 0;
    if (!shader->source) return es2_set_error(GL_OUT_OF_MEMORY);
    char* end = shader->source.get();
    for (GLsizei i = 0; i < count; ++i) end = std::copy_n(strings[i], pieces.length(i), end);
}

K17_API void ygl2DrvAPI_glCompileShader(GLuint name) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const OsLock lock(es2_global_mutex);
    const SharedObjectsLock shared(*ctx->shared);
    es2_shader* shader = find_shader(*ctx, name);
    if (!shader) return;

    glsl_shader_object* compiled = nullptr;
    if (shader->source)
        compiled = __compile_shader_source(shader->type == GL_FRAGMENT_SHADER, shader->source.get(),
                                           shader->source_length, shader->info_log, kInfoLogSize,
                                           ctx->settings);
    if (!compiled) {
        shader->status = BuildStatus::Failed;
        return;
    }
    Text snapshot = duplicate_text(shader->source.get());
    if (!snapshot) {
        __free_shader_object(compiled);
        return es2_set_error(GL_OUT_OF_MEMORY);
    }
    shader->compiled_source = std::move(snapshot);
    __free_shader_object(std::exchange(shader->compiled, compiled));
    shader->status = BuildStatus::Succeeded;
}

// The name stays valid while a program holds the shader.
K17_API void ygl2DrvAPI_glDeleteShader(GLuint name) {
    es2_context* ctx = entry_context();
    if (!ctx || name == 0) return;
    const SharedObjectsLock shared(*ctx->shared);
    const TableLock lock(ctx->shared->shaders_and_programs);
    es2_shader* shader = find_shader(*ctx, name);
    if (!shader) return;
    if (shader->delete_requested) return es2_set_error(GL_INVALID_OPERATION);
    shader->delete_requested = true;
    release_shader(*ctx, *shader);
}

K17_API GLboolean ygl2DrvAPI_glIsShader(GLuint name) {
    return is_object(&es2_share_group::shaders_and_programs, name, is_shader);
}

K17_API void ygl2DrvAPI_glGetShadersTVX(GLuint* shaders, GLint maximum, GLint* count) {
    list_names(&es2_share_group::shaders_and_programs, shaders, maximum, count, is_shader);
}

K17_API void ygl2DrvAPI_glGetShaderiv(GLuint name, GLenum pname, GLint* params) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) {
        // Every name stands for a vertex shader that compiled.
        es2_shader stand_in;
        stand_in.type = GL_VERTEX_SHADER;
        stand_in.status = BuildStatus::Succeeded;
        if (params) get_shader_parameter(stand_in, pname, params);
    } else if (const es2_shader* shader = find_shader(*ctx, name)) {
        get_shader_parameter(*shader, pname, params);
    }
}

K17_API void ygl2DrvAPI_glGetShaderInfoLog(GLuint name, GLsizei bufSize, GLsizei* length,
                                           GLchar* infoLog) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return store(length, 0);
    if (const es2_shader* shader = find_shader(*ctx, name))
        return_log(shader->info_log, bufSize, length, infoLog);
}

K17_API void ygl2DrvAPI_glGetShaderSource(GLuint name, GLsizei bufSize, GLsizei* length,
                                          GLchar* source) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return store(length, 0);
    const es2_shader* shader = find_shader(*ctx, name);
    if (!shader || !shader->source || bufSize <= 0 || !source) return;
    const std::string_view text(shader->source.get(), shader->source_length - 1);
    store(length, copy_text(text, bufSize, source));
}

// There are no shader binary formats.
K17_API void ygl2DrvAPI_glShaderBinary(GLsizei, const GLuint*, GLenum, const void*, GLsizei) {
    es2_set_error(GL_INVALID_ENUM);
}

// The compiler keeps nothing between calls.
K17_API void ygl2DrvAPI_glReleaseShaderCompiler() {}

// The lower end of a range is reported as a negative exponent, not as its magnitude.
K17_API void ygl2DrvAPI_glGetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype,
                                                   GLint* range, GLint* precision) {
    if (!current_context()) return;
    if (!stage_of(shadertype) || precisiontype < GL_LOW_FLOAT || precisiontype > GL_HIGH_INT)
        return es2_set_error(GL_INVALID_ENUM);
    const NumberFormat& format = precisiontype <= GL_HIGH_FLOAT ? kFloatFormat : kIntegerFormat;
    if (range) {
        range[1] = format.range;
        range[0] = -format.range;
    }
    store(precision, format.precision);
}

}  // namespace k17::es2
