// Reads the names, locations and values of a program's variables.
#include "program_variables.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "k17/find_row.h"

namespace k17::trace::es2 {
namespace {

constexpr UniformShape kShapes[] = {
    {GL_FLOAT, GL_FLOAT, 1, 1},      {GL_FLOAT_VEC2, GL_FLOAT, 2, 1},
    {GL_FLOAT_VEC3, GL_FLOAT, 3, 1}, {GL_FLOAT_VEC4, GL_FLOAT, 4, 1},
    {GL_INT, GL_INT, 1, 1},          {GL_INT_VEC2, GL_INT, 2, 1},
    {GL_INT_VEC3, GL_INT, 3, 1},     {GL_INT_VEC4, GL_INT, 4, 1},
    {GL_BOOL, GL_BOOL, 1, 1},        {GL_BOOL_VEC2, GL_BOOL, 2, 1},
    {GL_BOOL_VEC3, GL_BOOL, 3, 1},   {GL_BOOL_VEC4, GL_BOOL, 4, 1},
    {GL_FLOAT_MAT2, GL_FLOAT, 2, 2}, {GL_FLOAT_MAT3, GL_FLOAT, 3, 3},
    {GL_FLOAT_MAT4, GL_FLOAT, 4, 4}, {GL_SAMPLER_2D, GL_INT, 1, 1},
    {GL_SAMPLER_CUBE, GL_INT, 1, 1},
};

// Attributes and uniforms are described and located by entries of the same form.
Variable active_variable(Ygl2ToolsStateReader& reader, GLuint program, GLuint index,
                         GLenum longest_name, decltype(ygl2DrvAPI_glGetActiveAttrib)* describe,
                         decltype(ygl2DrvAPI_glGetAttribLocation)* locate) {
    const GLint room = program_parameter(program, longest_name);
    const std::span<char> name = gl::zeroed_scratch<char>(reader.variable_name, room);
    if (name.empty()) return {};
    Variable variable{name.data()};
    describe(program, index, room, nullptr, &variable.size, &variable.type, name.data());
    variable.location = locate(program, variable.name);
    return variable;
}

template <typename T>
Bytes read_elements(Ygl2ToolsStateReader& reader, GLuint program, const Variable& uniform,
                    GLint element_words, void (*get)(GLuint, GLint, T*)) {
    const std::span<T> values =
        gl::zeroed_scratch<T>(reader.words, int64_t{element_words} * uniform.size);
    if (values.empty()) return {};
    for (GLint element = 0; element < uniform.size; ++element) {
        const GLint location = element_location(reader, program, uniform, element);
        if (location != kNoLocation) get(program, location, &values[element * element_words]);
    }
    return elements_of(values);
}

}  // namespace

Variable active_attribute(Ygl2ToolsStateReader& reader, GLuint program, GLuint index) {
    return active_variable(reader, program, index, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                           ygl2DrvAPI_glGetActiveAttrib, ygl2DrvAPI_glGetAttribLocation);
}

Variable active_uniform(Ygl2ToolsStateReader& reader, GLuint program, GLuint index) {
    return active_variable(reader, program, index, GL_ACTIVE_UNIFORM_MAX_LENGTH,
                           ygl2DrvAPI_glGetActiveUniform, ygl2DrvAPI_glGetUniformLocation);
}

GLint element_location(Ygl2ToolsStateReader& reader, GLuint program, const Variable& uniform,
                       GLint element) {
    if (uniform.size <= 1) return ygl2DrvAPI_glGetUniformLocation(program, uniform.name);
    constexpr std::string_view kFirstElement = "[0]";
    std::string_view array = uniform.name;
    if (array.ends_with(kFirstElement)) array.remove_suffix(kFirstElement.size());

    const std::span<char> name =
        gl::zeroed_scratch<char>(reader.element_name, array.size() + sizeof "[-2147483648]");
    if (name.empty()) return kNoLocation;
    const std::span<char> subscript = name.subspan(array.copy(name.data(), array.size()));
    std::snprintf(subscript.data(), subscript.size(), "[%i]", element);
    return ygl2DrvAPI_glGetUniformLocation(program, name.data());
}

const UniformShape* ygl2ToolsUniformTypeInfo(GLenum type) {
    return find_row(kShapes, &UniformShape::type, type);
}

Bytes ygl2ToolsReadUniform(Ygl2ToolsStateReader& reader, GLuint program, const Variable& uniform) {
    const UniformShape* shape = ygl2ToolsUniformTypeInfo(uniform.type);
    if (!shape || uniform.location == kNoLocation) return {};
    const GLint words = shape->components * shape->columns;
    return shape->base_type == GL_FLOAT
               ? read_elements(reader, program, uniform, words, ygl2DrvAPI_glGetUniformfv)
               : read_elements(reader, program, uniform, words, ygl2DrvAPI_glGetUniformiv);
}

}  // namespace k17::trace::es2
