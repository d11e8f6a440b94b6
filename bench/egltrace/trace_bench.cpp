// What an EGL entry costs: called directly, through the dispatch table, and traced over loopback.
#include <benchmark/benchmark.h>

#include "egl_session.h"
#include "k17/egl_driver.h"
#include "k17/egl_trace_format.h"
#include "scripted_shim.h"
#include "trace_session.h"

namespace {

using namespace k17::test;
using namespace k17::trace;

// eglFenceKHR does nothing, so the difference between these two is the dispatch alone.
void DriverFunction(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(yeglDrvAPI_eglFenceKHR(nullptr));
}
BENCHMARK(DriverFunction);

void ExportedEntry(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(eglFenceKHR(nullptr));
}
BENCHMARK(ExportedEntry);

void UntracedCall(benchmark::State& state) {
    const EglSession app;
    for (auto _ : state) benchmark::DoNotOptimize(eglQueryAPI());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UntracedCall);

// Counts the calls whose records the profiler has received and parsed.
void TracedCall(benchmark::State& state) {
    constexpr int kBatch = 20000;
    script_the_es_shims();
    TraceSession pc;
    const EglSession app;
    pc.accept_device();
    pc.send(hub::kConnect);
    pc.send(egl::kLogCalls, {1});
    pc.send(hub::kCapture, {hub::kCaptureForever});
    pc.settle();
    app.swap();
    pc.read_all();

    int64_t received = 0;
    while (state.KeepRunningBatch(kBatch)) {
        for (int call = 0; call < kBatch; ++call) benchmark::DoNotOptimize(eglQueryAPI());
        received += static_cast<int64_t>(pc.read_all().size());
    }
    state.SetItemsProcessed(received);
}
BENCHMARK(TracedCall)->UseRealTime();

}  // namespace
