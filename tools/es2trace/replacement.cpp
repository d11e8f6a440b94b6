// Compiles and links a replacement, and gives it the attribute locations and uniform values of the
// program that it stands in for.
#include "replacement.h"

#include <optional>

#include "program_variables.h"

namespace k17::trace::es2 {
namespace {

using Entry = Ygl2ToolsProgramEntry;

constexpr GLenum kStages[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
using Sources = std::array<const GLchar*, std::size(kStages)>;
using Shaders = std::array<GLuint, std::size(kStages)>;

// Nothing unless both lie inside the payload and end with a zero.
std::optional<Sources> sources_of(const Command& command, const Replacement& request) {
    const uint64_t room = command.payload_bytes - sizeof request;
    if (request.vertex_bytes == 0 || request.fragment_bytes == 0 ||
        uint64_t{request.vertex_bytes} + request.fragment_bytes > room)
        return std::nullopt;
    const auto* vertex = reinterpret_cast<const GLchar*>(command.payload + sizeof request);
    const GLchar* fragment = vertex + request.vertex_bytes;
    if (vertex[request.vertex_bytes - 1] != 0 || fragment[request.fragment_bytes - 1] != 0)
        return std::nullopt;
    return Sources{vertex, fragment};
}

Shaders attached_shaders(GLuint program) {
    Shaders shaders = {};
    ygl2DrvAPI_glGetAttachedShaders(program, shaders.size(), nullptr, shaders.data());
    return shaders;
}

void delete_replacement(GLuint program) {
    for (const GLuint shader : attached_shaders(program)) ygl2DrvAPI_glDeleteShader(shader);
    ygl2DrvAPI_glDeleteProgram(program);
}

// A program that has been built before keeps its shaders.
bool ygl2ToolsCompileReplacement(GLuint program, const Sources& sources) {
    if (program_parameter(program, GL_ATTACHED_SHADERS) == 0)
        for (const GLenum stage : kStages)
            ygl2DrvAPI_glAttachShader(program, ygl2DrvAPI_glCreateShader(stage));
    if (program_parameter(program, GL_ATTACHED_SHADERS) != std::ssize(kStages)) return false;

    const Shaders shaders = attached_shaders(program);
    for (size_t i = 0; i < shaders.size(); ++i) {
        ygl2DrvAPI_glShaderSource(shaders[i], 1, &sources[i], nullptr);
        ygl2DrvAPI_glCompileShader(shaders[i]);
        if (shader_parameter(shaders[i], GL_COMPILE_STATUS) == 0) return false;
    }
    return true;
}

// On the current program.
void set_uniform(GLint location, const UniformShape& shape, GLsizei count, const void* values) {
    constexpr std::array kFloats = {ygl2DrvAPI_glUniform1fv, ygl2DrvAPI_glUniform2fv,
                                    ygl2DrvAPI_glUniform3fv, ygl2DrvAPI_glUniform4fv};
    constexpr std::array kIntegers = {ygl2DrvAPI_glUniform1iv, ygl2DrvAPI_glUniform2iv,
                                      ygl2DrvAPI_glUniform3iv, ygl2DrvAPI_glUniform4iv};
    constexpr std::array kMatrices = {ygl2DrvAPI_glUniformMatrix2fv, ygl2DrvAPI_glUniformMatrix3fv,
                                      ygl2DrvAPI_glUniformMatrix4fv};
    if (shape.base_type != GL_FLOAT)
        kIntegers[shape.components - 1](location, count, static_cast<const GLint*>(values));
    else if (shape.columns == 1)
        kFloats[shape.components - 1](location, count, static_cast<const GLfloat*>(values));
    else
        kMatrices[shape.columns - 2](location, count, GL_FALSE,
                                     static_cast<const GLfloat*>(values));
}

// `target` is current.
bool copy_uniforms(Ygl2ToolsStateReader& reader, GLuint source, GLuint target) {
    for (GLint i = 0; i < program_parameter(source, GL_ACTIVE_UNIFORMS); ++i) {
        const Variable uniform = active_uniform(reader, source, i);
        const GLint location = ygl2DrvAPI_glGetUniformLocation(target, uniform.name);
        if (uniform.location == kNoLocation || location == kNoLocation) continue;
        const Bytes values = ygl2ToolsReadUniform(reader, source, uniform);
        if (values.size == 0) return false;
        set_uniform(location, *ygl2ToolsUniformTypeInfo(uniform.type), uniform.size, values.data);
    }
    return true;
}

bool ygl2ToolsLinkReplacement(Ygl2ToolsStateReader& reader, GLuint source, GLuint target) {
    for (GLint i = 0; i < program_parameter(source, GL_ACTIVE_ATTRIBUTES); ++i) {
        const Variable attribute = active_attribute(reader, source, i);
        ygl2DrvAPI_glBindAttribLocation(target, attribute.location, attribute.name);
    }
    ygl2DrvAPI_glLinkProgram(target);
    if (!ygl2ToolsProgramLinked(target)) return false;

    const GLuint previous = ygl2ToolsCurrentProgram();
    ygl2DrvAPI_glUseProgram(target);
    const bool copied = copy_uniforms(reader, source, target);
    ygl2DrvAPI_glUseProgram(previous);
    return copied;
}

void ygl2ToolsBuildUniformMap(Ygl2ToolsStateReader& reader, Entry& entry) {
    entry.uniform_map.Reset();
    for (GLint i = 0; i < program_parameter(entry.application, GL_ACTIVE_UNIFORMS); ++i) {
        const Variable uniform = active_uniform(reader, entry.application, i);
        for (GLint element = 0; element < uniform.size; ++element) {
            const LocationPair pair = {
                element_location(reader, entry.application, uniform, element),
                element_location(reader, entry.replacement, uniform, element)};
            entry.uniform_map.AppendChunk(&pair, sizeof pair);
        }
    }
}

bool build(Ygl2ToolsInstance& tools, Entry& entry, const Sources& sources) {
    if (entry.replacement == 0)
        adopt_replacement(tools.programTable, entry, ygl2DrvAPI_glCreateProgram());
    return ygl2ToolsCompileReplacement(entry.replacement, sources) &&
           ygl2ToolsLinkReplacement(tools.stateReader, entry.application, entry.replacement);
}

// The new replacement takes its values from the old one, and its place if that was current.
bool rebuild(Ygl2ToolsInstance& tools, Entry& entry, const Sources& sources) {
    const GLuint old = entry.replacement;
    const GLuint fresh = ygl2DrvAPI_glCreateProgram();
    if (!ygl2ToolsCompileReplacement(fresh, sources) ||
        !ygl2ToolsLinkReplacement(tools.stateReader, old, fresh)) {
        delete_replacement(fresh);
        return false;
    }
    if (ygl2ToolsCurrentProgram() == old) ygl2DrvAPI_glUseProgram(fresh);
    delete_replacement(old);
    adopt_replacement(tools.programTable, entry, fresh);
    return true;
}

// Modes without a meaning change nothing.
bool carry_out(Ygl2ToolsInstance& tools, Entry& entry, const Command& command,
               const Replacement& request) {
    if (request.mode == ReplacementMode::TakeBack) entry.replaced = false;  // without an event
    if (request.mode != ReplacementMode::Build) return true;

    const std::optional<Sources> sources = sources_of(command, request);
    if (!sources || !ygl2ToolsProgramLinked(entry.application) ||
        must_stay_current(ygl2ToolsCurrentProgram()) ||
        !(entry.replaced ? rebuild : build)(tools, entry, *sources))
        return false;
    ygl2ToolsBuildUniformMap(tools.stateReader, entry);
    return entry.replaced = true;
}

}  // namespace

void work_off_replacements(Ygl2ToolsInstance& tools, const Y3DToolsBuffer& commands) {
    Ygl2ToolsProgramTable& table = tools.programTable;
    const std::scoped_lock lock(table.mutex);
    const Reading reading(tools.stateReader);
    for_each_command(commands.GetDataPointer(), commands.GetDataSize(),
                     [&](const Command& command) {
                         Replacement request;
                         std::memcpy(&request, command.payload, sizeof request);
                         Entry* entry = ygl2ToolsFindObject(table, request.program);
                         if (!entry || !carry_out(tools, *entry, command, request))
                             ygl2ToolsRevertReplacement(table, request.program);
                         return true;
                     });
}

}  // namespace k17::trace::es2
