// Creating, using, querying and deleting programs, and attaching shaders to them.
#include "program/program.h"

#include "core/objects.h"
#include "program/link.h"
#include "program/upload.h"

namespace k17::es2 {
namespace {

void release_program(es2_context& ctx, es2_program& program) {
    es2_name_table_release(ctx.shared->shaders_and_programs, program, destroy_program, ctx);
}

std::array<char, kInfoLogSize> full_log(const es2_program& program) {
    std::array<char, kInfoLogSize> log;
    const GLsizei length = copy_text(program.info_log, kInfoLogSize, log.data());
    if (program.validate_status == BuildStatus::Failed)
        copy_text("\nProgram object validation failed.", kInfoLogSize - length, &log[length]);
    return log;
}

size_t active_attribute_count(const glsl_linker_data& linked) {
    return std::ranges::count(linked.attributes, false, &glsl_attribute::hidden);
}

std::optional<size_t> program_parameter(es2_program& program, GLenum pname) {
    const glsl_linker_data* linked = program.linked.get();
    switch (pname) {
    case GL_DELETE_STATUS:
        return program.delete_requested;
    case GL_LINK_STATUS:
        return program.is_linked();
    case GL_VALIDATE_STATUS:
        return program.validate_status == BuildStatus::Succeeded;
    case GL_INFO_LOG_LENGTH:
        return std::strlen(full_log(program).data()) + 1;
    case GL_ATTACHED_SHADERS:
        return std::size(program.shaders) - std::ranges::count(program.shaders, nullptr);
    case GL_ACTIVE_UNIFORMS:
        return linked ? linked->active_uniforms.size() + linked->samplers.size() : 0;
    case GL_ACTIVE_UNIFORM_MAX_LENGTH:
        return linked ? program.longest_uniform_name + 1 : 0;
    case GL_ACTIVE_ATTRIBUTES:
        return linked ? active_attribute_count(*linked) : 0;
    case GL_ACTIVE_ATTRIBUTE_MAX_LENGTH:
        return linked ? program.longest_attribute_name + 1 : 0;
    case GL_PROGRAM_BINARY_LENGTH_OES:
        return build_binary(program) == GL_NO_ERROR ? program.binary_size : 0;
    default:
        return std::nullopt;
    }
}

}  // namespace

es2_program* find_program(const es2_context& ctx, GLuint name) {
    return static_cast<es2_program*>(find_shader_or_program(ctx, name, is_program));
}

es2_program* find_linked_program(const es2_context& ctx, GLuint name) {
    es2_program* program = find_program(ctx, name);
    return !program || program->is_linked() ? program : fail<es2_program*>(GL_INVALID_OPERATION);
}

void destroy_program(es2_context& ctx, es2_object_header& object) {
    auto& program = static_cast<es2_program&>(object);
    for (es2_shader* shader : program.shaders)
        if (shader) release_shader(ctx, *shader);
    for (const AttributeBinding& binding : program.bindings) os_free(binding.name);
    discard_link(program);
    dw_gpuprogram_free(ctx.backend, program.gpu_program);
    os_delete(&program);
}

void release_current_program(es2_context& ctx) {
    if (ctx.program) release_program(ctx, *std::exchange(ctx.program, nullptr));
}

K17_API GLuint ygl2DrvAPI_glCreateProgram() {
    es2_context* ctx = current_context();
    if (!ctx) return 0;
    OsPtr<es2_program> program = os_make<es2_program>();
    if (!program) return fail<GLuint>(GL_OUT_OF_MEMORY);
    program->type = kProgramTag;
    const int32_t attributes = ctx->limits.vertex_attributes;
    if (!program->bindings.reserve(attributes) ||
        !program->locations.assign(GLSL_MAX_VERTEX_INPUTS, kNoLocation) ||
        !program->fetch_order.assign(GLSL_MAX_VERTEX_INPUTS, kNoLocation) ||
        !insert_with_new_name(ctx->shared->shaders_and_programs, *program))
        return fail<GLuint>(GL_OUT_OF_MEMORY);
    return program.release()->name;
}

// The name stays valid while the program is current in some context.
K17_API void ygl2DrvAPI_glDeleteProgram(GLuint name) {
    es2_context* ctx = current_context();
    if (!ctx || name == 0) return;
    const SharedObjectsLock shared(*ctx->shared);
    const TableLock lock(ctx->shared->shaders_and_programs);
    es2_program* program = find_program(*ctx, name);
    if (!program) return;
    if (program->delete_requested) return es2_set_error(GL_INVALID_OPERATION);
    program->delete_requested = true;
    release_program(*ctx, *program);
}

// Unlike the standard, a shader replaces an attached one of its type.
K17_API void ygl2DrvAPI_glAttachShader(GLuint program_name, GLuint shader_name) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_name_table& table = ctx->shared->shaders_and_programs;
    const TableLock lock(table);
    es2_program* program = find_program(*ctx, program_name);
    es2_shader* shader = program ? find_shader(*ctx, shader_name) : nullptr;
    if (!shader) return;
    es2_shader*& attached = program->shaders[*stage_of(shader->type)];
    if (attached == shader) return es2_set_error(GL_INVALID_OPERATION);
    es2_name_table_bind(table, shader_name, attached, destroy_shader, *ctx);
    attached = shader;
}

K17_API void ygl2DrvAPI_glDetachShader(GLuint program_name, GLuint shader_name) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    es2_program* program = find_program(*ctx, program_name);
    if (!program) return;
    for (es2_shader*& attached : program->shaders)
        if (attached && attached->name == shader_name)
            return release_shader(*ctx, *std::exchange(attached, nullptr));
    es2_set_error(GL_INVALID_OPERATION);
}

K17_API void ygl2DrvAPI_glGetAttachedShaders(GLuint name, GLsizei maxCount, GLsizei* count,
                                             GLuint* shaders) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return store(count, 0);
    const es2_program* program = find_program(*ctx, name);
    if (!program) return;
    GLsizei written = 0;
    for (const es2_shader* shader : program->shaders) {
        if (!shader || written >= maxCount) continue;
        if (shaders) shaders[written] = shader->name;
        ++written;
    }
    store(count, written);
}

K17_API void ygl2DrvAPI_glValidateProgram(GLuint name) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (es2_program* program = find_program(*ctx, name))
        program->validate_status = program->link_status;
}

K17_API void ygl2DrvAPI_glUseProgram(GLuint name) {
    es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (name == 0) return release_current_program(*ctx);

    es2_name_table& table = ctx->shared->shaders_and_programs;
    const TableLock lock(table);
    // An infinitely fast driver links nothing.
    const bool fast = ctx->infinitely_fast();
    es2_program* program = fast ? find_program(*ctx, name) : find_linked_program(*ctx, name);
    if (!program || (program == ctx->program && !ctx->bypass.same_binding)) return;

    // The new reference comes first: the program that is current may have been deleted, and
    // binding it again must not destroy it.
    es2_name_table_bind(table, name, nullptr, destroy_program, *ctx);
    release_current_program(*ctx);
    ctx->program = program;
    if (fast)
        program->dirty_context = 0;
    else
        restart_upload(*ctx, *program);
}

K17_API GLboolean ygl2DrvAPI_glIsProgram(GLuint name) {
    return is_object(&es2_share_group::shaders_and_programs, name, is_program);
}

K17_API void ygl2DrvAPI_glGetProgramsTVX(GLuint* programs, GLint maximum, GLint* count) {
    list_names(&es2_share_group::shaders_and_programs, programs, maximum, count, is_program);
}

K17_API void ygl2DrvAPI_glGetProgramiv(GLuint name, GLenum pname, GLint* params) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    // The binary's length may build the binary, under the global mutex, which comes first.
    const OsLock global(es2_global_mutex);
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return store(params, 1);
    es2_program* program = find_program(*ctx, name);
    if (!program) return;
    const std::optional<size_t> value = program_parameter(*program, pname);
    if (!value) return es2_set_error(GL_INVALID_ENUM);
    store(params, *value);
}

K17_API void ygl2DrvAPI_glGetProgramInfoLog(GLuint name, GLsizei bufSize, GLsizei* length,
                                            GLchar* infoLog) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    const SharedObjectsLock shared(*ctx->shared);
    if (ctx->infinitely_fast()) return store(length, 0);
    if (const es2_program* program = find_program(*ctx, name))
        return_log(full_log(*program).data(), bufSize, length, infoLog);
}

}  // namespace k17::es2
