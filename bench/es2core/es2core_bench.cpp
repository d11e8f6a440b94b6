// The driver's own cost per draw, texture uploads against a plain copy, and mipmap generation
// against a plain box filter.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>

#include "gles2_helpers.h"
#include "seconds_for.h"

namespace k17::test {
namespace {

// With infinitely fast hardware the back end drops each draw, which leaves the driver's share.
void DrawFromUnchangedBuffers(benchmark::State& state) {
    const EglSession egl;
    const GLushort indices[] = {0, 1, 2, 3};
    make_rgba_texture(1, 1, &kRed);
    use_texture_program();
    make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);

    glEnable(GL_INFINITE_FAST_HARDWARE_BRNC);
    const bool indexed = state.range(0);
    for (auto _ : state) {
        if (indexed)
            glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, nullptr);
        else
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDisable(GL_INFINITE_FAST_HARDWARE_BRNC);
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the draws were refused");
}
BENCHMARK(DrawFromUnchangedBuffers)->ArgName("indexed")->Arg(0)->Arg(1);

using k17::bench::seconds_for;

// Uploads of 512x512 texels beside memcpy of the RGBA bytes, by turns. An RGBA upload needs no
// conversion, and should stay within twice the time of memcpy; one from RGB gains a byte a texel,
// within two and a half times.
void UploadAgainstMemcpy(benchmark::State& state, GLenum format, double limit) {
    constexpr int kSide = 512;
    const EglSession egl;
    const std::vector<Rgba> texels(kSide * kSide, kRed);
    std::vector<Rgba> copy(texels.size());
    benchmark::DoNotOptimize(copy.data());
    make_texture();
    const auto upload = [&] {
        glTexImage2D(GL_TEXTURE_2D, 0, format, kSide, kSide, 0, format, GL_UNSIGNED_BYTE,
                     texels.data());
    };
    // Once before the turns, so that each timed upload finds the level's memory touched already,
    // as memcpy finds that of its copy.
    upload();

    const auto [best, best_reference] = k17::bench::best_by_turns(
        state, limit, [](auto action) { return seconds_for(action); }, upload,
        [&] { std::memcpy(copy.data(), texels.data(), texels.size() * sizeof(Rgba)); });
    state.counters["best_us"] = best * 1e6;
    state.counters["memcpy_us"] = best_reference * 1e6;
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the uploads were refused");
}
BENCHMARK_CAPTURE(UploadAgainstMemcpy, rgba, GL_RGBA, 2.0)->UseManualTime();
BENCHMARK_CAPTURE(UploadAgainstMemcpy, rgb_converted, GL_RGB, 2.5)->UseManualTime();

// The chain of an RGBA image, each level the rounded mean of each 2x2 square of the level above:
// what the driver's box filter gives for square images of a power of two.
using Texel = std::array<uint8_t, 4>;
using Chain = std::vector<std::vector<Texel>>;

[[gnu::noinline]] void plain_box_chain(Chain& chain, int side) {
    for (std::size_t level = 1; level < chain.size(); ++level, side /= 2) {
        const Texel* above = chain[level - 1].data();
        Texel* below = chain[level].data();
        const int half = side / 2;
        for (int y = 0; y < half; ++y) {
            const Texel* top = above + 2 * y * side;
            const Texel* bottom = top + side;
            for (int x = 0; x < half; ++x, top += 2, bottom += 2) {
                for (int c = 0; c < 4; ++c) {
                    below[y * half + x][c] = static_cast<uint8_t>(
                        (top[0][c] + top[1][c] + bottom[0][c] + bottom[1][c] + 2) >> 2);
                }
            }
        }
    }
}

// The driver and the plain loop make the same levels, or the bench says so and stops.
bool same_chain(const Chain& chain, int side) {
    for (std::size_t level = 0; level < chain.size(); ++level, side = std::max(1, side / 2)) {
        std::vector<Texel> read(chain[level].size());
        glGetTexSubImageKYX(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, 0, side, side, 1,
                            GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        if (read != chain[level]) return false;
    }
    return true;
}

// glGenerateMipmap of noisy texels; the ratio is against the plain loop over the same chain.
void GenerateMipmapAgainstPlainLoop(benchmark::State& state) {
    constexpr int kSide = 1024;
    const EglSession egl;
    Chain chain;
    for (int side = kSide; side >= 1; side /= 2) chain.emplace_back(side * side);
    std::mt19937 random(29);
    for (Texel& texel : chain[0]) {
        for (uint8_t& channel : texel) channel = static_cast<uint8_t>(random());
    }
    make_texture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 chain[0].data());
    glGenerateMipmap(GL_TEXTURE_2D);
    plain_box_chain(chain, kSide);
    if (!same_chain(chain, kSide)) return state.SkipWithError("the plain loop's bits differ");

    double generating = 0;
    double looping = 0;
    for (auto _ : state) {
        looping += seconds_for([&] { plain_box_chain(chain, kSide); });
        const double seconds = seconds_for([&] { glGenerateMipmap(GL_TEXTURE_2D); });
        state.SetIterationTime(seconds);
        generating += seconds;
    }
    state.counters["times_plain_loop"] = generating / looping;
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the generation was refused");
}
BENCHMARK(GenerateMipmapAgainstPlainLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k17::test
