// Everything here goes through the exported entries, like any application.
#include "gles2_helpers.h"

#include <stdexcept>

namespace k17::test {
namespace {

template <class GetLog>
std::string log_of(GetLog get_log, GLuint object) {
    char log[1024] = {};
    get_log(object, sizeof log, nullptr, log);
    return log;
}

// An opening directive must stay first.
std::string with_default_precision(std::string source) {
    return source.insert(source.starts_with('#') ? source.find('\n') + 1 : 0,
                         "precision mediump float;\n");
}

template <class Generate, class Bind>
GLuint make_object(Generate generate, Bind bind, GLenum target) {
    GLuint name = 0;
    generate(1, &name);
    bind(target, name);
    return name;
}

}  // namespace

GLuint compile_shader(GLenum type, const std::string& source) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint use_program(const std::string& vertex, const std::string& fragment) {
    const GLuint program = glCreateProgram();
    std::string logs;
    for (const GLuint shader :
         {compile_shader(GL_VERTEX_SHADER, vertex),
          compile_shader(GL_FRAGMENT_SHADER, with_default_precision(fragment))}) {
        logs += log_of(glGetShaderInfoLog, shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) throw std::runtime_error(logs + log_of(glGetProgramInfoLog, program));
    glUseProgram(program);
    return program;
}

GLuint use_fragment_program(const std::string& declarations, const std::string& color) {
    return use_program(kQuadVertexShader, declarations + "\nvarying vec2 uv;\n" +
                                              "void main() { gl_FragColor = " + color + "; }");
}

GLuint use_color_program(Rgba color) {
    const GLuint program = use_fragment_program("uniform vec4 color;", "color");
    set_color("color", color);
    return program;
}

GLuint use_texture_program() {
    return use_fragment_program("uniform sampler2D image;", "texture2D(image, uv)");
}

void set_color(const char* uniform, Rgba color) {
    glUniform4f(glGetUniformLocation(get_integer(GL_CURRENT_PROGRAM), uniform), color.r / 255.0f,
                color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void clear_to(Rgba color) {
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void draw_quad() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

GLuint make_texture(GLenum target) {
    const GLuint texture = make_object(glGenTextures, glBindTexture, target);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

GLuint make_rgba_texture(int width, int height, const Rgba* pixels) {
    const GLuint texture = make_texture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

GLuint make_buffer(GLenum target, size_t size, const void* data) {
    const GLuint buffer = make_object(glGenBuffers, glBindBuffer, target);
    glBufferData(target, static_cast<GLsizeiptr>(size), data, GL_STATIC_DRAW);
    return buffer;
}

GLuint make_renderbuffer(GLenum format, int width, int height) {
    const GLuint name = make_object(glGenRenderbuffers, glBindRenderbuffer, GL_RENDERBUFFER);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    return name;
}

GLuint make_framebuffer() {
    return make_object(glGenFramebuffers, glBindFramebuffer, GL_FRAMEBUFFER);
}

GLint get_integer(GLenum pname) {
    GLint values[16] = {};
    glGetIntegerv(pname, values);
    return values[0];
}

Rgba pixel_at(int x, int y) {
    Rgba pixel = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

std::vector<Rgba> read_pixels(int width, int height) {
    std::vector<Rgba> pixels(width * height);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace k17::test
