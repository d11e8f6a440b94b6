// A vertex and a fragment shader, parted by a form feed: compiled, linked and drawn with.
#include "fuzzer.h"
#include "shader_pairs.h"

std::vector<std::string> seeds() {
    std::vector<std::string> all;
    for (const auto& [vertex, fragment] : kShaderPairs)
        all.push_back(std::string(vertex) + '\f' + fragment);
    return all;
}

void try_input(std::string_view input) {
    open_surface();
    const size_t cut = input.find('\f');
    const GLuint program = glCreateProgram();
    const auto attach = [&](GLenum type, std::string_view source) {
        const GLuint shader = k17::test::compile_shader(type, std::string(source));
        glAttachShader(program, shader);
        glDeleteShader(shader);
    };
    attach(GL_VERTEX_SHADER, input.substr(0, cut));
    attach(GL_FRAGMENT_SHADER, input.substr(cut + 1));
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    draw_and_delete(program);
}
