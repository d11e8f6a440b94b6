// The fixed-function pipeline of OpenGL ES 1.1: rows of shiny striped rings on a chequered floor,
// lit by the sun and a spotlight, fading into fog.
#include <GLES/gl.h>

#include <array>
#include <cmath>
#include <vector>

#include "sample_mesh.h"
#include "sample_support.h"
#include "sample_window.h"

namespace {

using sample::Vertex;
using Floats = std::array<GLfloat, 4>;

constexpr Floats kHaze = {0.62f, 0.70f, 0.80f, 1};

void draw(const sample::Grid& grid) {
    const Vertex& first = grid.vertices.front();
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), first.position.data());
    glNormalPointer(GL_FLOAT, sizeof(Vertex), first.normal.data());
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), first.tex_coord.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(grid.indices.size()), GL_UNSIGNED_SHORT,
                   grid.indices.data());
}

Vertex floor_at(float u, float v) {
    // The quads are smallest near the viewer, where the spotlight falls.
    const float x = 50 * std::pow(2 * u - 1, 3.0f);
    const float z = 6 - 56 * v * v;
    return {{x, 0, z}, {0, 1, 0}, {x / 3, z / 3}};
}

Vertex ring_at(float u, float v) {
    Vertex vertex = sample::ring_vertex(u, v, 1, 0.35f);
    vertex.tex_coord = {8 * u, 0.25f};
    return vertex;
}

void use_chequered_texture() {
    constexpr int kSide = 64;
    std::vector<GLubyte> texels(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i)
        texels[i] = (i % kSide < kSide / 2) == (i / kSide < kSide / 2) ? 255 : 150;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, kSide, kSide, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                 texels.data());
    glEnable(GL_TEXTURE_2D);
}

void place_camera(float aspect) {
    glMatrixMode(GL_PROJECTION);
    glFrustumf(-0.45f * aspect, 0.45f * aspect, -0.45f, 0.45f, 1, 70);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(14, 1, 0, 0);
    glTranslatef(0, -3.6f, -7.5f);
}

void place_lights() {
    glLightfv(GL_LIGHT0, GL_POSITION, Floats{-0.5f, 0.7f, 0.8f, 0}.data());
    glLightfv(GL_LIGHT0, GL_DIFFUSE, Floats{0.8f, 0.8f, 0.8f, 1}.data());
    glLightfv(GL_LIGHT1, GL_POSITION, Floats{0, 6, 0, 1}.data());
    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, Floats{0, -1, 0}.data());
    glLightfv(GL_LIGHT1, GL_DIFFUSE, Floats{1, 0.7f, 0.25f, 1}.data());
    glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 50);
    glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 25);
    for (const GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL}) glEnable(cap);
}

void add_fog() {
    glClearColor(kHaze[0], kHaze[1], kHaze[2], kHaze[3]);
    glFogfv(GL_FOG_COLOR, kHaze.data());
    glFogx(GL_FOG_MODE, GL_EXP2);
    glFogf(GL_FOG_DENSITY, 0.045f);
    glEnable(GL_FOG);
}

void draw_rings() {
    constexpr Floats kColors[] = {{1, 0.2f, 0.15f, 1}, {0.2f, 0.5f, 1, 1}, {1, 0.8f, 0.1f, 1}};
    const sample::Grid ring = sample::make_grid(48, 24, ring_at);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, Floats{0.8f, 0.8f, 0.8f, 1}.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
    for (int i = 0; i < 12; ++i) {
        const float side = i % 2 ? 1 : -1;
        const Floats& color = kColors[i % 3];
        glColor4f(color[0], color[1], color[2], color[3]);
        glPushMatrix();
        glTranslatef(3.2f * side, 1.35f, -2.6f * float(i));
        glRotatef(-25 * side, 0, 1, 0);
        draw(ring);
        glPopMatrix();
    }
}

}  // namespace

int main(int argc, char** argv) {
    sample::Window window(sample::Api::Es1);
    place_camera(float(window.width()) / float(window.height()));
    place_lights();
    add_fog();
    use_chequered_texture();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    for (const GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY})
        glEnableClientState(array);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(0.6f, 0.62f, 0.6f, 1);
    draw(sample::make_grid(64, 64, floor_at));
    draw_rings();
    sample::require(glGetError() == GL_NO_ERROR, "drawing the scene");

    window.swap();
    window.save(sample::output_folder(argc, argv), "es1_scene");
}
