// Tracking of shaders and programs, which does not depend on a capture, and program substitution.
#include "shims/programs.h"

#include "records.h"

namespace k17::trace::es2 {
namespace {

void track_shader(Ygl2ToolsInstance& tools, GLuint shader) {
    if (!tools.liveLogging.trackShaders) return;
    const Reading reading(tools.stateReader);
    ygl2ToolsLogShaderState(tools, shader);
    ygl2ToolsLogShaderSource(tools, shader);
}

void track_program(Ygl2ToolsInstance& tools, GLuint program) {
    if (!tools.liveLogging.trackPrograms) return;
    const Reading reading(tools.stateReader);
    ygl2ToolsLogProgramState(tools, program);
    ygl2ToolsDumpProgramObject(tools, program);
}

// The query fails only where the call itself did, and with the same error.
void record_status(const TracedCall& call, GLint (*get)(GLuint, GLenum), GLuint object,
                   GLenum status) {
    if (call.is_recorded()) call.record(object, get(object, status) == GL_TRUE);
}

// Its locations may have changed, so the uniform map no longer holds.
void program_changed(Ygl2ToolsProgramTable& table, GLuint program) {
    if (program != kEveryProgram) ygl2ToolsRevertReplacement(table, program);
}

}  // namespace

void shader_source(const TracedCall& call, GLuint shader, GLsizei count,
                   const GLchar* const* strings, const GLint* lengths) {
    call.record(shader, count, strings, lengths);
    ygl2DrvAPI_glShaderSource(shader, count, strings, lengths);
    track_shader(call.tools, shader);
}

void shader_binary(const TracedCall& call, GLsizei n, const GLuint* shaders, GLenum format,
                   const void* binary, GLsizei length) {
    call.record(n, shaders, format, binary, length);
    ygl2DrvAPI_glShaderBinary(n, shaders, format, binary, length);
    if (!call.tools.liveLogging.trackShaders) return;
    const size_t count = gl::array_bytes(shaders, n, sizeof *shaders).size / sizeof *shaders;
    for (const GLuint shader : std::span(shaders, count)) track_shader(call.tools, shader);
}

void compile_shader(const TracedCall& call, GLuint shader) {
    ygl2DrvAPI_glCompileShader(shader);
    record_status(call, shader_parameter, shader, GL_COMPILE_STATUS);
}

void bind_attrib_location(const TracedCall& call, GLuint program, GLuint index,
                          const GLchar* name) {
    const Bytes text = gl::name_bytes(name);
    call.record(program, index, name, text.size, text);
    ygl2DrvAPI_glBindAttribLocation(program, index, name);
}

void link_program(const TracedCall& call, GLuint program) {
    ygl2DrvAPI_glLinkProgram(program);
    track_program(call.tools, program);
    record_status(call, program_parameter, program, GL_LINK_STATUS);
    program_changed(call.tools.programTable, program);
}

void program_binary(const TracedCall& call, GLuint program, GLenum format, const void* binary,
                    GLint length) {
    ygl2DrvAPI_glProgramBinaryOES(program, format, binary, length);
    track_program(call.tools, program);
    call.record(program, format, binary, length);
    program_changed(call.tools.programTable, program);
}

void validate_program(const TracedCall& call, GLuint program) {
    ygl2DrvAPI_glValidateProgram(program);
    record_status(call, program_parameter, program, GL_VALIDATE_STATUS);
}

void use_program(const TracedCall& call, GLuint program) {
    call.record(program);
    if (call.tools.liveSettings.useReplacementPrograms)
        program = substitute(call.tools.programTable, program);
    ygl2DrvAPI_glUseProgram(program);
}

void update_uniform(Ygl2ToolsProgramTable& table, GLint location,
                    const std::function<void(GLint)>& set) {
    const std::scoped_lock lock(table.mutex);
    const GLuint current = ygl2ToolsCurrentProgram();
    const Ygl2ToolsProgramEntry* entry = ygl2ToolsFindObject(table, current);
    if (!entry ||
        (current == entry->application && (!entry->replaced || must_stay_current(current))))
        return set(location);

    const bool application_lives = ygl2ToolsProgramLinked(entry->application);
    if (application_lives) {
        ygl2DrvAPI_glUseProgram(entry->application);
        set(location);
        if (!entry->replaced) return;  // it ended while another context was current
    }
    const HiddenErrors errors;  // the replacement may declare the uniform differently
    ygl2DrvAPI_glUseProgram(entry->replacement);
    if (const GLint mapped = ygl2ToolsMapUniformLocation(*entry, location); mapped != kNoLocation)
        set(mapped);
    ygl2DrvAPI_glUseProgram(current);
}

}  // namespace k17::trace::es2
