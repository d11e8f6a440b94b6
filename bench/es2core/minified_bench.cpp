// A full-screen draw that samples a texture minified about threefold, through its mipmaps, beside
// the same draw sampling the base level alone with a bilinear filter, timed by turns in one run.
//
// For instruction counts, run it under callgrind and read the inclusive cost of
// draw_sampling_levels and of draw_sampling_base_level: each draws one frame of kWidth x kHeight.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gles2_helpers.h"
#include "seconds_for.h"

namespace k17::test {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kTextureSide = 512;
constexpr float kMinification = 3;

// How much slower the mipmapped draw may be: the issue's limits for the two filters.
constexpr double kTrilinearLimit = 1.6;
constexpr double kNearestLevelLimit = 1.2;

// Each pixel steps kMinification texels of the base level along both axes.
constexpr char kVertexShader[] = R"(
    attribute vec4 position;
    uniform vec2 extent;
    varying vec2 at;
    void main() { gl_Position = position; at = (position.xy * 0.5 + 0.5) * extent; })";
constexpr char kFragmentShader[] = R"(
    uniform sampler2D image;
    varying highp vec2 at;
    void main() { gl_FragColor = texture2D(image, at); })";

GLuint make_noise_texture(GLenum min_filter, bool mipmapped) {
    std::vector<Rgba> texels(kTextureSide * kTextureSide);
    std::uint32_t seed = 1;
    for (Rgba& texel : texels) {
        seed = seed * 1664525 + 1013904223;
        texel = {static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                 static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed)};
    }
    const GLuint texture = make_rgba_texture(kTextureSide, kTextureSide, texels.data());
    if (mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

[[gnu::noinline]] void draw_frame() {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    benchmark::ClobberMemory();
}

// Two names of their own, so that a profile tells the two draws apart; noipa keeps the compiler
// from folding the two bodies into one.
[[gnu::noipa]] void draw_sampling_levels(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    draw_frame();
}
[[gnu::noipa]] void draw_sampling_base_level(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    draw_frame();
}

void MinifiedMipmaps(benchmark::State& state, GLenum min_filter, double limit) {
    const EglSession egl({.width = kWidth, .height = kHeight});
    const GLuint program = use_program(kVertexShader, kFragmentShader);
    constexpr float kExtent[] = {kWidth * kMinification / kTextureSide,
                                 kHeight * kMinification / kTextureSide};
    glUniform2fv(glGetUniformLocation(program, "extent"), 1, kExtent);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    glEnableVertexAttribArray(0);
    const GLuint levels = make_noise_texture(min_filter, true);
    const GLuint base_level = make_noise_texture(GL_LINEAR, false);

    const auto [best, best_reference] = k17::bench::best_by_turns(
        state, limit, [](auto action) { return k17::bench::seconds_for(action); },
        [&] { draw_sampling_levels(levels); }, [&] { draw_sampling_base_level(base_level); });
    state.counters["best_ms"] = best * 1000;
    state.counters["reference_ms"] = best_reference * 1000;
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the draws were refused");
}
BENCHMARK_CAPTURE(MinifiedMipmaps, linear_mipmap_linear, GL_LINEAR_MIPMAP_LINEAR, kTrilinearLimit)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MinifiedMipmaps, linear_mipmap_nearest, GL_LINEAR_MIPMAP_NEAREST,
                  kNearestLevelLimit)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k17::test
