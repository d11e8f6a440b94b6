// A current context on a small pbuffer, and ways to check GL errors.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "gles2_helpers.h"
#include "k17/es2_api.h"

// Runs the statements, and expects them to record this error.
#define EXPECT_GL_ERROR(error, ...)                                          \
    do {                                                                     \
        ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << "an earlier call's"; \
        __VA_ARGS__;                                                         \
        EXPECT_EQ(glGetError(), GLenum{error}) << #__VA_ARGS__;              \
    } while (false)

namespace k17::test {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

inline constexpr int kSize = 8;

using Bytes = std::vector<uint8_t>;

template <class T>
Bytes bytes_of(std::initializer_list<T> values) {
    const auto* first = reinterpret_cast<const uint8_t*>(values.begin());
    return {first, first + values.size() * sizeof(T)};
}

// No test may leave an error behind.
class Es2Test : public testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}); }

    static std::vector<Rgba> frame() { return read_pixels(kSize, kSize); }

    EglSession egl{{.width = kSize, .height = kSize}};
};

// A buffer offset in the guise of a pointer.
inline const void* at_offset(uintptr_t offset) { return reinterpret_cast<const void*>(offset); }

// Calls a query of the usual form, whose last argument receives one integer.
template <class Query, class... Arguments>
GLint ask(Query query, Arguments... arguments) {
    GLint value = -1;
    query(arguments..., &value);
    return value;
}

// Reads a region at the origin of level 0 of the bound 2D texture.
template <class Texel>
std::vector<Texel> read_texels(int width, int height, GLenum format, GLenum type) {
    std::vector<Texel> texels(width * height);
    glGetTexSubImageKYX(GL_TEXTURE_2D, 0, 0, 0, 0, width, height, 1, format, type, texels.data());
    return texels;
}

inline std::vector<Rgba> read_rgba_texels(int width, int height) {
    return read_texels<Rgba>(width, height, GL_RGBA, GL_UNSIGNED_BYTE);
}

// The bound texture, drawn texel for pixel.
inline std::vector<Rgba> sampled(int width = 1, int height = 1) {
    glViewport(0, 0, width, height);
    draw_quad();
    return read_pixels(width, height);
}

// Samples the texture of unit 0 through a YUV sampler type, "sampler2DYUYV" for one.
inline GLuint use_yuv_program(const std::string& sampler) {
    return use_fragment_program("uniform " + sampler + " video;", "texture2D(video, uv)");
}

inline void attach_color(GLuint texture, GLint level = 0) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
}

inline void attach_renderbuffer(GLenum point, GLuint renderbuffer) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, renderbuffer);
}

inline GLint framebuffer_status() { return glCheckFramebufferStatus(GL_FRAMEBUFFER); }

// Within rounding of each channel.
MATCHER_P(IsNear, expected, "") {
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    return near(arg.r, expected.r) && near(arg.g, expected.g) && near(arg.b, expected.b) &&
           near(arg.a, expected.a);
}

}  // namespace k17::test
