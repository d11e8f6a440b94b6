// The cost of one line of fragment shading, `v = v * a + b` on a vec4 that each line depends on,
// in full-screen ES 2.0 draws: the difference between a shader of kShortChain such lines and one
// of kLongChain, per pixel and line. A plain loop that does the same arithmetic per pixel is
// timed by turns with it. Host instructions are counted by callgrind, one chain at a time:
//   valgrind --tool=callgrind --toggle-collect='*draw_frame*' build/release/bin/glslfront_bench
//       --benchmark_filter='ShadeChain/lines:8'
// and again with 'lines:24'; the difference over 16 lines and the frames' pixels is the figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "gles2_helpers.h"
#include "seconds_for.h"

namespace {

using k17::bench::seconds_for;
using namespace k17::test;

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kShortChain = 8;
constexpr int kLongChain = 24;
constexpr int kFramesCounted = 4;
// The shaded line against the plain loop's, by time.
constexpr double kLimit = 4;

constexpr float kFactor[] = {0.5f, -0.75f, 1.25f, 0.875f};
constexpr float kTerm[] = {0.25f, 0.125f, -0.5f, 0.0625f};

std::string chain_shader(int lines) {
    std::string body = "  vec4 v = vec4(uv, uv.yx);\n";
    for (int i = 0; i < lines; ++i) body += "  v = v * a + b;\n";
    return "uniform vec4 a, b;\nvarying vec2 uv;\nvoid main() {\n" + body +
           "  gl_FragColor = v;\n}\n";
}

GLuint use_chain(int lines) {
    const GLuint program = use_program(kQuadVertexShader, chain_shader(lines));
    glUniform4fv(glGetUniformLocation(program, "a"), 1, kFactor);
    glUniform4fv(glGetUniformLocation(program, "b"), 1, kTerm);
    return program;
}

// Kept out of line, for callgrind's --toggle-collect.
[[gnu::noinline]] void draw_frame() {
    draw_quad();
    glFinish();
}

// The same lines for each pixel's four components, on the same inputs, a row at a time so that
// the host compiler can take several pixels in one instruction.
[[gnu::noinline]] void plain_chain(std::vector<float>& pixels, int lines) {
    for (int y = 0; y < kHeight; ++y) {
        float* row = &pixels[4 * y * kWidth];
        const float v = (static_cast<float>(y) + 0.5f) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kWidth;
            row[4 * x] = u;
            row[4 * x + 1] = v;
            row[4 * x + 2] = v;
            row[4 * x + 3] = u;
        }
        for (int i = 0; i < lines; ++i) {
            for (int x = 0; x < 4 * kWidth; x += 4) {
                for (int c = 0; c < 4; ++c) row[x + c] = row[x + c] * kFactor[c] + kTerm[c];
            }
        }
    }
}

// Under callgrind: kFramesCounted frames of one chain. Otherwise: both chains and both plain
// loops by turns, and the ratio of their lines' costs.
void ShadeChain(benchmark::State& state) {
    const EglSession egl({.width = kWidth, .height = kHeight});
    glViewport(0, 0, kWidth, kHeight);
    const int lines = static_cast<int>(state.range(0));
    const GLuint counted = use_chain(lines);
    // The first draw uploads the program; callgrind counts only the frames after it.
    draw_quad();
    glFinish();
    for (auto _ : state) {
        for (int frame = 0; frame < kFramesCounted; ++frame) draw_frame();
    }
    glDeleteProgram(counted);
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the draws were refused");
    state.counters["pixels"] = static_cast<double>(kFramesCounted) * kWidth * kHeight;
}
BENCHMARK(ShadeChain)->ArgName("lines")->Arg(kShortChain)->Arg(kLongChain)->Iterations(1);

void ChainLineAgainstPlainLoop(benchmark::State& state) {
    const EglSession egl({.width = kWidth, .height = kHeight});
    glViewport(0, 0, kWidth, kHeight);
    const GLuint programs[] = {use_chain(kShortChain), use_chain(kLongChain)};
    std::vector<float> pixels(4 * kWidth * kHeight);
    benchmark::DoNotOptimize(pixels.data());
    double best[2] = {INFINITY, INFINITY};
    double best_plain[2] = {INFINITY, INFINITY};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            glUseProgram(programs[i]);
            best[i] = std::min(best[i], seconds_for(draw_frame));
            const int lines = i == 0 ? kShortChain : kLongChain;
            best_plain[i] =
                std::min(best_plain[i], seconds_for([&] { plain_chain(pixels, lines); }));
        }
    }
    constexpr double kPerLinePixel = 1e9 / ((kLongChain - kShortChain) * kWidth * kHeight);
    const double shaded = (best[1] - best[0]) * kPerLinePixel;
    const double plain = (best_plain[1] - best_plain[0]) * kPerLinePixel;
    state.counters["line_ns"] = shaded;
    state.counters["plain_line_ns"] = plain;
    state.counters["ratio"] = shaded / plain;
    state.counters["limit"] = kLimit;
    if (glGetError() != GL_NO_ERROR) return state.SkipWithError("the draws were refused");
    if (shaded > kLimit * plain) state.SkipWithError("over the limit");
}
BENCHMARK(ChainLineAgainstPlainLoop)->Iterations(20);

}  // namespace
