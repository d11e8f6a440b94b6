// The set-up and the drawing short forms of the ES 1.1 tests.
#include "fixture.h"

namespace k17::test {

Rgba to_pixel(const Floats& color) {
    const auto channel = [&](int i) {
        return static_cast<uint8_t>(std::lround(std::clamp(color[i], 0.0f, 1.0f) * 255));
    };
    return {channel(0), channel(1), channel(2), channel(3)};
}

Rgba pixel_at(int x, int y) {
    Rgba pixel = {1, 2, 3, 4};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

int covered_pixels() {
    std::vector<Rgba> pixels(kSize * kSize);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return static_cast<int>(std::ranges::count_if(pixels, [](Rgba p) { return p != kClear; }));
}

Rgba draw_quad() {
    glClear(GL_COLOR_BUFFER_BIT);
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return centre();
}

Rgba draw_point() {
    static constexpr GLfloat kPixelCentre[] = {1.0f / kSize, 1.0f / kSize};
    glClear(GL_COLOR_BUFFER_BIT);
    glVertexPointer(2, GL_FLOAT, 0, kPixelCentre);
    glDrawArrays(GL_POINTS, 0, 1);
    return centre();
}

GLuint use_empty_texture(GLenum target) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(target);
    return name;
}

GLuint use_texture(int width, int height, const void* texels, GLenum format) {
    const GLuint name = use_empty_texture();
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, texels);
    return name;
}

GLuint use_four_color_texture() {
    const Rgba texels[] = {kRed, kGreen, kBlue, kWhite};
    return use_texture(2, 2, texels);
}

GLuint use_cube_map() {
    const GLuint name = use_empty_texture(GL_TEXTURE_CUBE_MAP_OES);
    GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X_OES;
    for (const Rgba texel : {kRed, kWhite, kGreen, kWhite, kBlue, kWhite})
        glTexImage2D(face++, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &texel);
    return name;
}

void use_single_palette_matrix() {
    static constexpr GLubyte kIndices[4] = {};
    static constexpr GLfloat kWeights[4] = {1, 1, 1, 1};
    glEnable(GL_MATRIX_PALETTE_OES);
    glMatrixIndexPointerOES(1, GL_UNSIGNED_BYTE, 0, kIndices);
    glWeightPointerOES(1, GL_FLOAT, 0, kWeights);
    glEnableClientState(GL_MATRIX_INDEX_ARRAY_OES);
    glEnableClientState(GL_WEIGHT_ARRAY_OES);
}

}  // namespace k17::test
