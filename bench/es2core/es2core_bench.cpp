// The driver's own cost per draw, and texture uploads against a plain copy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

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

// An RGBA upload needs no conversion, and should stay within twice the time of memcpy.
void UploadAgainstMemcpy(benchmark::State& state, GLenum format) {
    constexpr int kSide = 512;
    const EglSession egl;
    const std::vector<Rgba> texels(kSide * kSide, kRed);
    std::vector<Rgba> copy(texels.size());
    benchmark::DoNotOptimize(copy.data());
    make_texture();

    double uploading = 0;
    double copying = 0;
    for (auto _ : state) {
        copying += seconds_for(
            [&] { std::memcpy(copy.data(), texels.data(), texels.size() * sizeof(Rgba)); });
        const double seconds = seconds_for([&] {
            glTexImage2D(GL_TEXTURE_2D, 0, format, kSide, kSide, 0, format, GL_UNSIGNED_BYTE,
                         texels.data());
        });
        state.SetIterationTime(seconds);
        uploading += seconds;
    }
    state.counters["times_memcpy"] = uploading / copying;
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the uploads were refused");
}
BENCHMARK_CAPTURE(UploadAgainstMemcpy, rgba, GL_RGBA)->UseManualTime();
BENCHMARK_CAPTURE(UploadAgainstMemcpy, rgb_converted, GL_RGB)->UseManualTime();

}  // namespace
}  // namespace k17::test
