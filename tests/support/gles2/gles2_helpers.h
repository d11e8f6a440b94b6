// Short forms of the OpenGL ES 2.0 call sequences that tests and benchmarks keep needing.
#pragma once

#define GL_GLEXT_PROTOTYPES
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <string>
#include <vector>

#include "egl_session.h"
#include "rgba_colors.h"

namespace k17::test {

// Reads "position" and passes "uv", which runs from 0 to 1 across the viewport.
inline constexpr char kQuadVertexShader[] = R"(
    attribute vec4 position;
    varying vec2 uv;
    void main() { gl_Position = position; uv = position.xy * 0.5 + 0.5; })";

// Two triangles as a strip, counter-clockwise, over the whole viewport.
inline constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};

// The shader may have failed to compile.
GLuint compile_shader(GLenum type, const std::string& source);

// Links a program with "position" at location 0 and makes it current. The fragment source gets a
// default precision. Throws std::runtime_error with the logs when it does not link.
GLuint use_program(const std::string& vertex, const std::string& fragment);
// A program for draw_quad: the declarations may use "uv", and `color` becomes gl_FragColor.
GLuint use_fragment_program(const std::string& declarations, const std::string& color);
// Draws with the uniform "color".
GLuint use_color_program(Rgba color);
// Draws the 2D texture of unit 0.
GLuint use_texture_program();

// Sets a uniform of the current program.
void set_color(const char* uniform, Rgba color);
void clear_to(Rgba color);
// Draws kQuad from a client array at location 0.
void draw_quad();

// These bind the new object. A texture gets nearest filtering, and null pixels are allowed.
GLuint make_texture(GLenum target = GL_TEXTURE_2D);
GLuint make_rgba_texture(int width, int height, const Rgba* pixels);
GLuint make_buffer(GLenum target, size_t size, const void* data);
GLuint make_renderbuffer(GLenum format, int width, int height);
GLuint make_framebuffer();

GLint get_integer(GLenum pname);
Rgba pixel_at(int x, int y);
std::vector<Rgba> read_pixels(int width, int height);

}  // namespace k17::test
