// What an ES 1.1 draw costs once its program is cached, beside the ES 2.0 draw that it ends in.
//
// Instructions per draw, which repeat exactly on a busy machine, come from
//   valgrind --tool=callgrind --toggle-collect='*draw_es*' build/release/bin/es1core_bench
// as the inclusive cost of the driver's draw entries divided by their calls.
#include <benchmark/benchmark.h>

#include <chrono>

#include "egl_session.h"
#include "k17/es1_api.h"
#include "k17/es2_api.h"
#include "k17/sysport.h"
#include "seconds_for.h"

namespace k17::test {
namespace {

constexpr int kDrawsPerBatch = 64;

using DrawArrays = decltype(&glDrawArrays);

enum class Lights { None, Two };

void set_up_textured_quad(Lights lights) {
    constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1, 0, 0, 0, 0};
    glBindBuffer(GL_ARRAY_BUFFER, 1);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kQuad);
    glEnable(GL_TEXTURE_2D);
    glRotatef(10, 0, 0, 1);
    if (lights == Lights::None) return;
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (const GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL}) glEnable(cap);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    glEnableClientState(GL_COLOR_ARRAY);
}

void draw_with_shading(GLenum shading) {
    glShadeModel(shading);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Out of line, so that an instruction count can single each batch out.
[[gnu::noinline]] void draw_es1() {
    for (int draw = 0; draw < kDrawsPerBatch; ++draw) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

[[gnu::noinline]] void draw_es2(DrawArrays es2_draw) {
    for (int draw = 0; draw < kDrawsPerBatch; ++draw) es2_draw(GL_TRIANGLE_STRIP, 0, 4);
}

[[gnu::noinline]] void draw_es1_changing_program() {
    for (int draw = 0; draw < kDrawsPerBatch; draw += 2) {
        draw_with_shading(GL_FLAT);
        draw_with_shading(GL_SMOOTH);
    }
}

using k17::bench::seconds_for;

double allocations() {
    os_stats stats = {};
    os_get_stats(&stats);
    return static_cast<double>(stats.allocations);
}

double programs() {
    GLint count = 0;
    yglDrvAPI_glGetProgramsTVX(nullptr, 0, &count);
    return count;
}

// With infinitely fast hardware the back end drops each draw, which leaves the drivers' share.
// Batches of ES 1.1 draws alternate with batches of ES 2.0 draws that repeat es1core's last call,
// with the same program and inputs, so that the two are timed under the same load. The reported
// time is that of one ES 1.1 draw; `times_es2` is its ratio to one ES 2.0 draw.
void CachedDraw(benchmark::State& state, Lights lights, bool changing_program) {
    const EglSession egl({.api = Api::Es1});
    os_lib_handle* es2core = os_lib_map("es2core.dll");
    const auto es2_draw = reinterpret_cast<DrawArrays>(os_lib_getaddr(es2core, "glDrawArrays"));
    set_up_textured_quad(lights);
    draw_with_shading(GL_FLAT);
    draw_with_shading(GL_SMOOTH);

    glEnable(GL_INFINITE_FAST_HARDWARE_BRNC);
    const double programs_before = programs();
    const double allocations_before = allocations();
    double es1_seconds = 0;
    double es2_seconds = 0;
    for (auto _ : state) {
        const double seconds = seconds_for(changing_program ? draw_es1_changing_program : draw_es1);
        state.SetIterationTime(seconds / kDrawsPerBatch);
        es1_seconds += seconds;
        es2_seconds += seconds_for([&] { draw_es2(es2_draw); });
    }
    state.counters["allocations"] = allocations() - allocations_before;
    state.counters["new_programs"] = programs() - programs_before;
    state.counters["times_es2"] = es1_seconds / es2_seconds;
    state.counters["es2_ns"] =
        es2_seconds * 1e9 / (static_cast<double>(state.iterations()) * kDrawsPerBatch);
    glDisable(GL_INFINITE_FAST_HARDWARE_BRNC);
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the draws were refused");
    os_lib_unmap(es2core);
}
BENCHMARK_CAPTURE(CachedDraw, unlit, Lights::None, false)->UseManualTime();
BENCHMARK_CAPTURE(CachedDraw, two_lights, Lights::Two, false)->UseManualTime();
BENCHMARK_CAPTURE(CachedDraw, unlit_changing_program, Lights::None, true)->UseManualTime();
BENCHMARK_CAPTURE(CachedDraw, two_lights_changing_program, Lights::Two, true)->UseManualTime();

}  // namespace
}  // namespace k17::test
