// OpenGL ES 2.0: a lit, textured torus is rendered into a texture, which a screen behind the same
// torus then shows.
#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <vector>

#include "sample_mesh.h"
#include "sample_support.h"
#include "sample_window.h"

namespace {

using sample::Vertex;

constexpr int kPictureSize = 256;

enum Attribute : GLuint { kPosition, kNormal, kTexCoord };

constexpr char kVertexShader[] = R"(
    attribute vec3 position;
    attribute vec3 normal;
    attribute vec2 tex_coord;
    uniform vec2 turn;  // about x, then about y
    uniform vec3 place;
    uniform float aspect;
    varying vec3 eye_position;
    varying vec3 eye_normal;
    varying vec2 uv;

    void main() {
        vec2 s = sin(turn), c = cos(turn);
        mat3 rotation = mat3(c.y, 0.0, -s.y, 0.0, 1.0, 0.0, s.y, 0.0, c.y) *
                        mat3(1.0, 0.0, 0.0, 0.0, c.x, s.x, 0.0, -s.x, c.x);
        eye_position = rotation * position + place;
        eye_normal = rotation * normal;
        uv = tex_coord;

        const float focal = 2.4, near = 1.0, far = 30.0;
        float depth = (eye_position.z * (far + near) + 2.0 * far * near) / (near - far);
        gl_Position = vec4(eye_position.xy * vec2(focal / aspect, focal), depth, -eye_position.z);
    })";

constexpr char kFragmentShader[] = R"(
    precision mediump float;
    uniform sampler2D image;
    uniform float glow;  // 1 for a surface that needs no light
    varying vec3 eye_position;
    varying vec3 eye_normal;
    varying vec2 uv;

    void main() {
        vec3 n = normalize(eye_normal);
        vec3 to_light = normalize(vec3(-4.0, 5.0, 0.0) - eye_position);
        vec3 halfway = normalize(to_light - normalize(eye_position));
        vec3 base = texture2D(image, uv).rgb;
        vec3 lit = base * (0.2 + 0.85 * max(dot(n, to_light), 0.0)) +
                   0.6 * pow(max(dot(n, halfway), 0.0), 48.0);
        gl_FragColor = vec4(mix(lit, base, glow), 1.0);
    })";

struct Mesh {
    GLuint vertices;
    GLuint indices;
    GLsizei index_count;
};

struct Pose {
    std::array<float, 2> turn;
    std::array<float, 3> place;
};

template <class T>
GLuint create_buffer(GLenum target, const std::vector<T>& data) {
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, data.size() * sizeof(T), data.data(), GL_STATIC_DRAW);
    return buffer;
}

Mesh create_mesh(int columns, int rows, Vertex (*surface)(float u, float v)) {
    const auto [vertices, indices] = sample::make_grid(columns, rows, surface);
    return {create_buffer(GL_ARRAY_BUFFER, vertices),
            create_buffer(GL_ELEMENT_ARRAY_BUFFER, indices), static_cast<GLsizei>(indices.size())};
}

Vertex torus_vertex(float u, float v) {
    Vertex vertex = sample::ring_vertex(u, v, 1, 0.42f);
    vertex.tex_coord = {3 * u, v};
    return vertex;
}

Vertex screen_vertex(float u, float v) { return {{4 * u - 2, 4 * v - 2, 0}, {0, 0, 1}, {u, v}}; }

Vertex floor_vertex(float u, float v) {
    return {{24 * u - 12, 0, 8 - 16 * v}, {0, 1, 0}, {3 * u, 2 * v}};
}

// The pixels may be null.
GLuint create_texture(int size, const void* pixels) {
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glGenerateMipmap(GL_TEXTURE_2D);
    return texture;
}

using Rgb = std::array<GLubyte, 3>;

GLuint create_chequer(Rgb first, Rgb second) {
    constexpr int kSize = 128;
    constexpr int kSquare = 16;
    std::vector<Rgb> texels;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            texels.push_back((x / kSquare + y / kSquare) % 2 ? first : second);
    return create_texture(kSize, texels.data());
}

GLuint create_framebuffer(GLuint texture) {
    GLuint depth;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kPictureSize, kPictureSize);

    GLuint framebuffer;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    sample::require(glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE,
                    "the framebuffer is complete");
    return framebuffer;
}

void attach_shader(GLuint program, GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
}

GLuint create_program() {
    const GLuint program = glCreateProgram();
    attach_shader(program, GL_VERTEX_SHADER, kVertexShader);
    attach_shader(program, GL_FRAGMENT_SHADER, kFragmentShader);
    glBindAttribLocation(program, kPosition, "position");
    glBindAttribLocation(program, kNormal, "normal");
    glBindAttribLocation(program, kTexCoord, "tex_coord");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    sample::require(linked, "the shaders compile and link");
    return program;
}

void set_array(Attribute attribute, GLint size, size_t offset) {
    glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
    glEnableVertexAttribArray(attribute);
}

void begin_pass(GLuint program, GLuint framebuffer, int width, int height, Rgb background) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUniform1f(glGetUniformLocation(program, "aspect"), float(width) / height);
}

void draw(GLuint program, const Mesh& mesh, GLuint texture, const Pose& pose, float glow = 0) {
    glUniform2fv(glGetUniformLocation(program, "turn"), 1, pose.turn.data());
    glUniform3fv(glGetUniformLocation(program, "place"), 1, pose.place.data());
    glUniform1f(glGetUniformLocation(program, "glow"), glow);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    set_array(kPosition, 3, offsetof(Vertex, position));
    set_array(kNormal, 3, offsetof(Vertex, normal));
    set_array(kTexCoord, 2, offsetof(Vertex, tex_coord));
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_SHORT, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    sample::Window window(sample::Api::Es2);
    const Mesh torus = create_mesh(64, 32, torus_vertex);
    const Mesh screen = create_mesh(1, 1, screen_vertex);
    const Mesh floor = create_mesh(1, 1, floor_vertex);
    const GLuint paint = create_chequer({235, 110, 30}, {250, 235, 210});
    const GLuint tiles = create_chequer({70, 80, 100}, {150, 160, 175});
    const GLuint picture = create_texture(kPictureSize, nullptr);
    const GLuint framebuffer = create_framebuffer(picture);
    const GLuint program = create_program();
    glUseProgram(program);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    begin_pass(program, framebuffer, kPictureSize, kPictureSize, {20, 110, 120});
    draw(program, torus, paint, {{-0.5f, -0.4f}, {0, 0, -4.2f}});
    glBindTexture(GL_TEXTURE_2D, picture);
    glGenerateMipmap(GL_TEXTURE_2D);

    begin_pass(program, 0, window.width(), window.height(), {18, 20, 34});
    draw(program, torus, paint, {{-0.9f, 0.5f}, {-1.4f, -0.3f, -5.5f}});
    draw(program, screen, picture, {{0, -0.5f}, {2.6f, 0.4f, -8.5f}}, 1);
    draw(program, floor, tiles, {{0, 0}, {0, -1.8f, -10}});
    sample::require(glGetError() == GL_NO_ERROR, "the frame draws without an error");

    window.swap();
    window.save(sample::output_folder(argc, argv), "es2_scene");
}
