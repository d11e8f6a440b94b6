// Program binaries, whose images the back end builds and reads.
#include "program/link.h"

namespace k17::es2 {
namespace {

// The image's locations become bindings, so that linking arrives at the same ones.
bool bind_loaded_locations(es2_program& program, const glsl_linker_data& linked) {
    const size_t count = std::min(linked.attributes.size(), program.locations.size());
    for (size_t i = 0; i < count; ++i) {
        const glsl_attribute& attribute = linked.attributes[i];
        if (attribute.hidden || program.locations[i] < 0) continue;
        if (!bind_attribute(program, attribute.name, program.locations[i])) return false;
    }
    return true;
}

void load_binary(es2_context& ctx, es2_program& program, const void* image, GLint length) {
    glsl_linker_data* output = nullptr;
    char* vertex_source = nullptr;
    char* fragment_source = nullptr;
    // Attributes that share locations can outnumber them, so the image may list as many as the
    // location array holds; locations past the limit fail the link that follows.
    const int32_t result = dw_gpuprogram_binary_load(
        length, image, &output, static_cast<int32_t>(program.locations.size()),
        program.locations.data(), &vertex_source, &fragment_source);
    LinkerData linked(output);
    program.sources[DW_STAGE_VERTEX].reset(vertex_source);
    program.sources[DW_STAGE_FRAGMENT].reset(fragment_source);

    if (result == DW_BINARY_OK && linked) {
        program.info_log[0] = '\0';
        if (bind_loaded_locations(program, *linked)) finish_link(ctx, program, std::move(linked));
    } else if (result == DW_BINARY_OK || result == DW_BINARY_OUT_OF_MEMORY) {
        es2_set_error(GL_OUT_OF_MEMORY);
    } else {
        copy_text("Invalid binary image passed to glProgramBinaryOES.\n", kInfoLogSize,
                  program.info_log);
    }
}

}  // namespace

GLenum build_binary(es2_program& program) {
    const OsLock lock(es2_global_mutex);
    if (!program.is_linked()) return GL_INVALID_OPERATION;
    if (program.binary) return GL_NO_ERROR;
    const int32_t result = dw_gpuprogram_binary_build(
        program.linked.get(), program.locations.data(), program.sources[DW_STAGE_VERTEX].get(),
        program.sources[DW_STAGE_FRAGMENT].get(), &program.binary_size, &program.binary);
    return result == DW_OK ? GL_NO_ERROR : GL_OUT_OF_MEMORY;
}

void free_binary(es2_program& program) {
    dw_gpuprogram_binary_free(std::exchange(program.binary, nullptr));
    program.binary_size = 0;
}

K17_API void ygl2DrvAPI_glGetProgramBinaryOES(GLuint name, GLsizei bufSize, GLsizei* length,
                                              GLenum* binaryFormat, void* binary) {
    const es2_context* ctx = current_context();
    if (!ctx) return;
    store(length, 0);
    const OsLock lock(es2_global_mutex);
    const SharedObjectsLock shared(*ctx->shared);
    es2_program* program = find_program(*ctx, name);
    if (!program) return;
    if (const GLenum error = build_binary(*program)) return es2_set_error(error);
    if (bufSize < program->binary_size || !binary) return es2_set_error(GL_INVALID_VALUE);

    std::memcpy(binary, program->binary, program->binary_size);
    store(length, program->binary_size);
    store(binaryFormat, GL_K10_BINARY_TVX);
    free_binary(*program);
}

K17_API void ygl2DrvAPI_glProgramBinaryOES(GLuint name, GLenum binaryFormat, const void* binary,
                                           GLint length) {
    es2_context* ctx = entry_context();
    if (!ctx) return;
    const OsLock lock(es2_global_mutex);
    const SharedObjectsLock shared(*ctx->shared);
    auto* object = find_object<ShaderOrProgram>(ctx->shared->shaders_and_programs, name);
    if (!object || !is_program(*object)) return es2_set_error(GL_INVALID_VALUE);
    if (binaryFormat != GL_K10_BINARY_TVX) return es2_set_error(GL_INVALID_ENUM);
    if (!binary || length < 0) return es2_set_error(GL_INVALID_VALUE);

    auto& program = static_cast<es2_program&>(*object);
    program.from_binary = true;
    discard_link(program);
    load_binary(*ctx, program, binary, length);
}

// The caller learns the size from a first call without a buffer.
K17_API void ygl2DrvAPI_glGetProgramBinarySourceTVX(GLuint name, GLenum shadertype, GLchar* source,
                                                    GLint* length) {
    const es2_context* ctx = entry_context();
    if (!ctx) return;
    store(length, 0);
    const OsLock lock(es2_global_mutex);
    const SharedObjectsLock shared(*ctx->shared);
    const es2_program* program = find_program(*ctx, name);
    if (!program) return;
    const std::optional<dw_stage> stage = stage_of(shadertype);
    if (!stage) return es2_set_error(GL_INVALID_ENUM);
    const char* text = program->sources[*stage].get();
    if (!text) return;
    if (source) std::strcpy(source, text);
    store(length, std::strlen(text) + 1);
}

K17_API GLboolean ygl2DrvAPI_glIsProgramBinaryTVX(GLuint name) {
    const es2_context* ctx = current_context();
    if (!ctx) return GL_FALSE;
    const SharedObjectsLock shared(*ctx->shared);
    const es2_program* program = find_program(*ctx, name);
    return program && program->from_binary;
}

}  // namespace k17::es2
