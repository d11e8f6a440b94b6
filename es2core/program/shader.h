// Shader objects, and what they have in common with the programs that share their name table.
#pragma once

#include "core/context.h"
#include "glslfront.h"

namespace k17::es2 {

inline constexpr int kInfoLogSize = 1024;

// A terminated string on the driver's heap, or null.
using Text = OsArray<char>;

// Null when there is no memory.
Text duplicate_text(std::string_view text);

enum class BuildStatus : uint8_t { Never, Succeeded, Failed };

// Stands where a shader has its type.
inline constexpr GLenum kProgramTag = 0x7EEFFEE7;

struct ShaderOrProgram : es2_object_header {
    GLenum type = 0;
};

struct es2_shader : ShaderOrProgram {
    bool delete_requested = false;
    Text source;
    int32_t source_length = 0;  // with the terminator
    Text compiled_source;       // as it was at the last successful compile
    glsl_shader_object* compiled = nullptr;
    BuildStatus status = BuildStatus::Never;
    char info_log[kInfoLogSize] = {};
};

inline bool is_program(const es2_object_header& object) {
    return static_cast<const ShaderOrProgram&>(object).type == kProgramTag;
}

inline bool is_shader(const es2_object_header& object) { return !is_program(object); }

// The stage of GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
std::optional<dw_stage> stage_of(GLenum shader_type);

// These record GL_INVALID_VALUE for an unknown name and GL_INVALID_OPERATION for the wrong kind.
ShaderOrProgram* find_shader_or_program(const es2_context& ctx, GLuint name, ObjectFilter kind);
es2_shader* find_shader(const es2_context& ctx, GLuint name);

void release_shader(es2_context& ctx, es2_shader& shader);
void destroy_shader(es2_context& ctx, es2_object_header& object);

}  // namespace k17::es2
