// An ES 1.1 context on a small pbuffer, short forms for drawing, and a view of what es1core asks
// of es2core.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES
#include "egl_session.h"
#include "k17/es1_api.h"
#include "k17/es2_api.h"
#include "rgba_colors.h"

// Runs the statements, and expects them to record this error.
#define EXPECT_ERROR(error, ...) EXPECT_EQ(error_of([&] { __VA_ARGS__; }), GLenum{error})

// es2core's entry of a name that es1core exports too.
#define ES2(name) reinterpret_cast<decltype(&ygl2DrvAPI_##name)>(k17::test::es2_entry(#name))

namespace k17::test {

using testing::ElementsAre;
using testing::HasSubstr;

using Floats = std::array<GLfloat, 4>;

inline constexpr int kSize = 16;
inline constexpr GLfixed kOne = 0x10000;
inline const EglSetup kEs1Setup = {.api = Api::Es1, .width = kSize, .height = kSize};

// A counter-clockwise strip over the whole viewport, and texture coordinates for it.
inline constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
inline constexpr GLfloat kQuadCoordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};

// What es1core has asked of es2core on this thread, and how es2core appears to it.
struct Es2Watch {
    std::set<std::string> hidden_entries;  // read at a context's first make current
    bool break_shaders = false;
    bool accept_yuv = false;  // in the codes of ES 1.1, which the real es2core refuses
    bool wrap_draws = false;  // glDrawArrays comes through a wrapper of the test's
    int links = 0;
    int wrapped_draws = 0;             // on this thread, through that wrapper
    int palette_normal_uploads = 0;    // calls that send all the palette's normal matrices
    std::vector<std::string> sources;  // vertex, fragment, vertex, ...

    const std::string& vertex_source() const { return sources.at(sources.size() - 2); }
    const std::string& fragment_source() const { return sources.back(); }
};
extern thread_local Es2Watch es2_watch;

void* es2_entry(const char* name);

// No test may leave an error behind.
class Es1Test : public testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}); }

    EglSession egl{kEs1Setup};
};

template <class Calls>
GLenum error_of(Calls calls) {
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << "an earlier call's";
    calls();
    return glGetError();
}

constexpr Rgba grey(uint8_t level, uint8_t alpha = 255) { return {level, level, level, alpha}; }
// Clamped and rounded.
Rgba to_pixel(const Floats& color);

Rgba pixel_at(int x, int y);
inline Rgba centre() { return pixel_at(kSize / 2, kSize / 2); }
// Pixels that are not kClear.
int covered_pixels();

// These clear first, and return the centre pixel. The point covers only that pixel.
Rgba draw_quad();
Rgba draw_point();

// Binds a new texture with nearest filtering, and enables its target on the active unit.
GLuint use_empty_texture(GLenum target = GL_TEXTURE_2D);
GLuint use_texture(int width, int height, const void* texels, GLenum format = GL_RGBA);
// Red and green below, blue and white above.
GLuint use_four_color_texture();
// Red at +x, green at +y, blue at +z, and white on the negative sides.
GLuint use_cube_map();

inline void set_env(GLenum pname, GLint value) { glTexEnvi(GL_TEXTURE_ENV, pname, value); }
inline void set_light(GLenum light, GLenum pname, const Floats& values) {
    glLightfv(light, pname, values.data());
}
inline void set_material(GLenum pname, const Floats& values) {
    glMaterialfv(GL_FRONT_AND_BACK, pname, values.data());
}

// Enables the palette with one matrix for up to four vertices.
void use_single_palette_matrix();

// Calls a query whose last argument receives the values, and returns as many as it wrote.
template <class T, class... Parameters, class... Arguments>
std::vector<T> ask(void (*query)(Parameters...), Arguments... arguments) {
    constexpr T kUnwritten = 77;
    constexpr size_t kRoom = 20;  // more than any query writes: a matrix is 16
    std::vector<T> values(kRoom, kUnwritten);
    query(arguments..., values.data());
    while (!values.empty() && values.back() == kUnwritten) values.pop_back();
    return values;
}

MATCHER_P(IsNear, expected, "is within 1 of " + testing::PrintToString(expected)) {
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    return near(arg.r, expected.r) && near(arg.g, expected.g) && near(arg.b, expected.b) &&
           near(arg.a, expected.a);
}

}  // namespace k17::test
