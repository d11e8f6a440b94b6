// A full-screen blit through the GPU's microcode, beside memcpy of the same pixels in the same run.
// The aim is at least 60 blits a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "n2d.h"
#include "seconds_for.h"

namespace {

using k17::bench::seconds_for;

// Runs the two by turns and compares their best times, which other work on the machine disturbs
// least.
void FullScreenAgainstMemcpy(benchmark::State& state) {
    n2d_context* context;
    n2dCreateContext(&context);
    n2d_surface_desc from = {.format = N2D_FORMAT_ARGB8888, .width = 800, .height = 480}, to = from;
    n2d_surface *source, *target;
    n2dSurfAlloc(context, &source, &from);
    n2dSurfAlloc(context, &target, &to);
    n2dSetSrcSurface(context, source);
    n2dSetDstSurface(context, target);
    std::memset(from.cpu_address, 0x5A, from.pitch * from.height);

    double best_blit = INFINITY;
    double best_copy = INFINITY;
    bool failed = false;
    for (auto _ : state) {
        const double blit = seconds_for([&] { failed |= n2dDrawBlit(context) != N2D_STATUS_OK; });
        state.SetIterationTime(blit);
        best_blit = std::min(best_blit, blit);
        best_copy =
            std::min(best_copy, seconds_for([&] {
                         std::memcpy(to.cpu_address, from.cpu_address, from.pitch * from.height);
                     }));
    }
    if (failed) state.SkipWithError("the blit failed");
    state.counters["blits_per_second"] = 1 / best_blit;
    state.counters["times_memcpy"] = best_blit / best_copy;
    n2dDestroyContext(context, 0);
}
BENCHMARK(FullScreenAgainstMemcpy)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
