// A small allocation and its release, beside the C run time's. The aim is at most three times its
// cost.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "k17/sysport.h"

namespace {

void SmallPair(benchmark::State& state, void* (*allocate)(size_t), void (*release)(void*)) {
    for (auto _ : state) {
        void* block = allocate(64);
        benchmark::DoNotOptimize(block);
        release(block);
    }
}

BENCHMARK_CAPTURE(SmallPair, malloc, std::malloc, std::free);
BENCHMARK_CAPTURE(SmallPair, os_malloc, os_malloc, os_free);

}  // namespace
