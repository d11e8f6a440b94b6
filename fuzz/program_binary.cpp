// Program binaries. Each gets a right checksum, as an attacker's would.
#include "fuzzer.h"
#include "shader_pairs.h"

namespace {

GLenum binary_format() {
    return static_cast<GLenum>(k17::test::get_integer(GL_PROGRAM_BINARY_FORMATS_OES));
}

// The first word is the FNV-1a hash of the rest.
void sign(std::string& image) {
    uint32_t hash = 0x811C9DC5;
    if (image.size() < sizeof hash) return;
    for (const char byte : image.substr(sizeof hash))
        hash = (hash ^ static_cast<uint8_t>(byte)) * 0x01000193;
    std::memcpy(image.data(), &hash, sizeof hash);
}

}  // namespace

std::vector<std::string> seeds() {
    open_surface();
    std::vector<std::string> all;
    for (const auto& [vertex, fragment] : kShaderPairs) {
        const GLuint program = glCreateProgram();
        glAttachShader(program, k17::test::compile_shader(GL_VERTEX_SHADER, vertex));
        glAttachShader(program, k17::test::compile_shader(GL_FRAGMENT_SHADER, fragment));
        glLinkProgram(program);
        std::string image(1 << 16, 0);
        GLsizei length = 0;
        GLenum format;
        glGetProgramBinaryOES(program, static_cast<GLsizei>(image.size()), &length, &format,
                              image.data());
        all.push_back(image.substr(0, length));
    }
    return all;
}

void try_input(std::string_view input) {
    open_surface();
    std::string image(input);
    sign(image);
    const GLuint program = glCreateProgram();
    glProgramBinaryOES(program, binary_format(), image.data(), static_cast<GLint>(image.size()));
    draw_and_delete(program);
}
