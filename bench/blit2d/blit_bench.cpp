// A full-screen blit, beside memcpy of the same pixels. The aim is at least 60 blits a second.
#include <benchmark/benchmark.h>

#include <cstring>

#include "n2d.h"

namespace {

void FullScreen(benchmark::State& state, bool through_gpu) {
    n2d_context* context;
    n2dCreateContext(&context);
    n2d_surface_desc from = {.format = N2D_FORMAT_ARGB8888, .width = 800, .height = 480}, to = from;
    n2d_surface *source, *target;
    n2dSurfAlloc(context, &source, &from);
    n2dSurfAlloc(context, &target, &to);
    n2dSetSrcSurface(context, source);
    n2dSetDstSurface(context, target);
    std::memset(from.cpu_address, 0x5A, from.pitch * from.height);
    for (auto _ : state) {
        if (!through_gpu) {
            std::memcpy(to.cpu_address, from.cpu_address, from.pitch * from.height);
        } else if (n2dDrawBlit(context) != N2D_STATUS_OK) {
            state.SkipWithError("the blit failed");
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    n2dDestroyContext(context, 0);
}

BENCHMARK_CAPTURE(FullScreen, memcpy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullScreen, blit, true)->Unit(benchmark::kMillisecond);

}  // namespace
