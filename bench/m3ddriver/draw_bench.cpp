// A small textured draw with two lights. One that hits the caches must allocate nothing in the
// driver; one that misses both should take under 10 ms. With nothing changed since the draw before,
// the driver prepares nothing again.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "d3dmruntime.h"
#include "heap_watch.h"
#include "k17/panel_settings.h"
#include "seconds_for.h"

namespace {

using namespace k17::d3dm;

void set_scene(Device& device) {
    const std::vector<float> triangle{-1, -1, 0, 0, 0, -1, 0, 0,  //
                                      -1, 1,  0, 0, 0, -1, 0, 1,  //
                                      1,  -1, 0, 0, 0, -1, 1, 0};
    Matrix world = kIdentity;
    world[14] = 0.5f;
    device.set_transform(kWorld, world)
        .set_light(0,
                   {.type = LightType::Directional, .diffuse = {1, 1, 1}, .direction = {0, 0, 1}})
        .set_light(1, {.type = LightType::Point, .range = 9, .attenuation = {1}})
        .set(RenderState::Lighting, true)
        .set(RenderState::Specular, true)
        .set(0, StageState::Texture, device.make_texture(1, 1, {0xFF808080}))
        .add(VertexStreamRecord{0,
                                device.make_vertices(kNormalFloat | coordinate_sets(1), triangle)})
        .begin_scene();
    device.submit();
}

void draw(Device& device, benchmark::State& state) {
    device.add(DrawRecord{Primitive::Triangles, 0, 1});
    if (device.submit() != S_OK) state.SkipWithError("the draw failed");
}

void CachedDraw(benchmark::State& state) {
    k17::test::HeapWatch heap;
    const Runtime runtime;
    Device device(runtime, {8, 8});
    set_scene(device);
    draw(device, state);
    if (heap.requests == 0) state.SkipWithError("the heap is not being watched");
    const int before = heap.requests;
    for (auto _ : state) draw(device, state);
    state.counters["allocations"] = static_cast<double>(heap.requests - before);
}

// One render state changes before each draw, so the draw prepares its programs and constants again,
// from the caches.
void DrawAfterAChange(benchmark::State& state) {
    const Runtime runtime;
    Device device(runtime, {8, 8});
    set_scene(device);
    uint32_t factor = 0;
    for (auto _ : state) {
        device.set(RenderState::TextureFactor, factor++);
        draw(device, state);
    }
}

using k17::bench::seconds_for;

// With the back end dropping every draw, what is left is the driver's share (and the runtime's
// writing of the command buffer). A draw after a change of render state, against one after none, in
// rounds that alternate.
void DriverShareAfterAChange(benchmark::State& state) {
    constexpr int kDrawsPerRound = 256;
    const Runtime runtime;
    Device device(runtime, {8, 8});
    set_scene(device);
    draw(device, state);
    auto& flags = get_panel_settings()->flags0;
    flags.set(PanelFlag0::InfiniteFastHardware);
    uint32_t factor = 0;
    double cached = 0, changed = 0;
    for (auto _ : state) {
        cached += seconds_for([&] {
            for (int i = 0; i < kDrawsPerRound; ++i) draw(device, state);
        });
        const double seconds = seconds_for([&] {
            for (int i = 0; i < kDrawsPerRound; ++i) {
                device.set(RenderState::TextureFactor, factor++);
                draw(device, state);
            }
        });
        state.SetIterationTime(seconds);
        changed += seconds;
    }
    flags.set(PanelFlag0::InfiniteFastHardware, false);
    const double draws = static_cast<double>(state.iterations()) * kDrawsPerRound;
    state.counters["cached_ns"] = cached / draws * 1e9;
    state.counters["times_cached"] = changed / cached;
}

void FirstDraw(benchmark::State& state) {
    const Runtime runtime;
    std::optional<Device> device;
    for (auto _ : state) {
        state.PauseTiming();
        set_scene(device.emplace(runtime, DeviceParameters{8, 8}));
        state.ResumeTiming();
        draw(*device, state);
    }
}

BENCHMARK(CachedDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawAfterAChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(DriverShareAfterAChange)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstDraw)->Unit(benchmark::kMillisecond);

}  // namespace
