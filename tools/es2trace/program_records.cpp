// The records of programs, and the sources of shaders and programs.
#include "glshim/client_arrays.h"
#include "program_variables.h"
#include "records.h"

namespace k17::trace::es2 {
namespace {

struct Counts {
    GLint shaders;
    GLint uniforms;
    GLint attributes;
};

bool log_program(Ygl2ToolsInstance& tools, GLuint program, const Counts& counts) {
    Ygl2ToolsStateReader& reader = tools.stateReader;
    const GLint total = counts.shaders + counts.uniforms + counts.attributes;
    const std::span<GLuint> lists = gl::zeroed_scratch<GLuint>(reader.words, total);
    if (std::ssize(lists) != total) return false;
    ygl2DrvAPI_glGetAttachedShaders(program, counts.shaders, nullptr, lists.data());
    auto next = lists.begin() + counts.shaders;
    for (GLint i = 0; i < counts.uniforms; ++i)
        *next++ = active_uniform(reader, program, i).location;
    for (GLint i = 0; i < counts.attributes; ++i)
        *next++ = active_attribute(reader, program, i).location;

    const auto get = [&](GLenum pname) { return program_parameter(program, pname); };
    tools.write(kProgramState, program, ygl2DrvAPI_glIsProgramBinaryTVX(program) == GL_TRUE,
                get(GL_DELETE_STATUS), get(GL_LINK_STATUS), get(GL_VALIDATE_STATUS),
                get(GL_ACTIVE_UNIFORM_MAX_LENGTH), get(GL_ACTIVE_ATTRIBUTE_MAX_LENGTH), kValid,
                counts.shaders, counts.uniforms, counts.attributes, elements_of(lists));
    return true;
}

void log_attribute(Ygl2ToolsInstance& tools, GLuint program, const Variable& attribute) {
    const Bytes name = gl::name_bytes(attribute.name);
    tools.write(kProgramAttribute, program, attribute.location, attribute.size, attribute.type,
                name.size, name);
}

void log_uniform(Ygl2ToolsInstance& tools, GLuint program, const Variable& uniform) {
    const Bytes values = ygl2ToolsReadUniform(tools.stateReader, program, uniform);
    if (values.size == 0) return;
    const UniformShape& shape = *ygl2ToolsUniformTypeInfo(uniform.type);
    const Bytes name = gl::name_bytes(uniform.name);
    tools.write(kProgramUniform, program, uniform.location, uniform.type, uniform.size,
                shape.base_type, shape.components, shape.columns, name.size, values.size, name,
                values);
}

gl::ZeroedBytes ygl2ToolsReadShaderSource(GLuint shader) {
    gl::ZeroedBytes source(shader_parameter(shader, GL_SHADER_SOURCE_LENGTH));
    if (source)
        ygl2DrvAPI_glGetShaderSource(shader, source.size(), nullptr,
                                     static_cast<GLchar*>(source.data()));
    return source;
}

// What the program was linked from, whatever has become of its shaders since.
gl::ZeroedBytes ygl2ToolsReadProgramSources(GLuint program, GLenum shader_type) {
    GLint length = 0;
    ygl2DrvAPI_glGetProgramBinarySourceTVX(program, shader_type, nullptr, &length);
    gl::ZeroedBytes source(length);
    if (source)
        ygl2DrvAPI_glGetProgramBinarySourceTVX(program, shader_type,
                                               static_cast<GLchar*>(source.data()), &length);
    return source;
}

}  // namespace

void ygl2ToolsLogProgramState(Ygl2ToolsInstance& tools, GLuint program) {
    if (!ygl2ToolsObjectIsValid(kProgramState, program)) return;
    const Counts counts = {program_parameter(program, GL_ATTACHED_SHADERS),
                           program_parameter(program, GL_ACTIVE_UNIFORMS),
                           program_parameter(program, GL_ACTIVE_ATTRIBUTES)};
    if (!log_program(tools, program, counts)) return;
    for (GLint i = 0; i < counts.attributes; ++i)
        log_attribute(tools, program, active_attribute(tools.stateReader, program, i));
    for (GLint i = 0; i < counts.uniforms; ++i)
        log_uniform(tools, program, active_uniform(tools.stateReader, program, i));
}

void ygl2ToolsLogShaderSource(Ygl2ToolsInstance& tools, GLuint shader) {
    if (const gl::ZeroedBytes source = ygl2ToolsReadShaderSource(shader))
        tools.write(kShaderSource, shader, 0, shader_parameter(shader, GL_SHADER_TYPE),
                    source.size(), source.bytes());
}

void ygl2ToolsDumpProgramObject(Ygl2ToolsInstance& tools, GLuint program) {
    if (!ygl2ToolsObjectIsValid(kProgramState, program)) return;
    const gl::ZeroedBytes vertex = ygl2ToolsReadProgramSources(program, GL_VERTEX_SHADER);
    const gl::ZeroedBytes fragment = ygl2ToolsReadProgramSources(program, GL_FRAGMENT_SHADER);
    // Each section is laid out as a shader source record, with 0 for the shader's name.
    tools.write(kProgramSources, program, /*sections=*/2,               //
                0, 0, GL_VERTEX_SHADER, vertex.size(), vertex.bytes(),  //
                0, 0, GL_FRAGMENT_SHADER, fragment.size(), fragment.bytes());
}

}  // namespace k17::trace::es2
