// What an ES 1.1 draw costs once its program is cached, beside the ES 2.0 draw that it ends in.
#include <benchmark/benchmark.h>

#include "egl_session.h"
#include "k17/es1_api.h"
#include "k17/es2_api.h"
#include "k17/sysport.h"

namespace k17::test {
namespace {

enum class Draw { Es2, Es1, Es1ChangingProgram };

void set_up_textured_quad(bool lit) {
    constexpr GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1, 0, 0, 0, 0};
    glBindBuffer(GL_ARRAY_BUFFER, 1);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kQuad);
    glEnable(GL_TEXTURE_2D);
    glRotatef(10, 0, 0, 1);
    if (!lit) return;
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
// The ES 2.0 case repeats es1core's last call, with the same program and inputs.
void CachedDraw(benchmark::State& state, Draw draw) {
    const EglSession egl({.api = Api::Es1});
    os_lib_handle* es2core = os_lib_map("es2core.dll");
    const auto es2_draw =
        reinterpret_cast<decltype(&glDrawArrays)>(os_lib_getaddr(es2core, "glDrawArrays"));
    set_up_textured_quad(state.range(0));
    draw_with_shading(GL_FLAT);
    draw_with_shading(GL_SMOOTH);

    glEnable(GL_INFINITE_FAST_HARDWARE_BRNC);
    const double programs_before = programs();
    const double allocations_before = allocations();
    bool flat = false;
    for (auto _ : state) {
        if (draw == Draw::Es1ChangingProgram)
            draw_with_shading((flat = !flat) ? GL_FLAT : GL_SMOOTH);
        else
            (draw == Draw::Es2 ? es2_draw : glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
    }
    state.counters["allocations"] = allocations() - allocations_before;
    state.counters["new_programs"] = programs() - programs_before;
    glDisable(GL_INFINITE_FAST_HARDWARE_BRNC);
    if (glGetError() != GL_NO_ERROR) state.SkipWithError("the draws were refused");
    os_lib_unmap(es2core);
}
BENCHMARK_CAPTURE(CachedDraw, es2, Draw::Es2)->ArgName("lit")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(CachedDraw, es1, Draw::Es1)->ArgName("lit")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(CachedDraw, es1_changing_program, Draw::Es1ChangingProgram)
    ->ArgName("lit")
    ->Arg(0)
    ->Arg(1);

}  // namespace
}  // namespace k17::test
