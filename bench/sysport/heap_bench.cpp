// A small allocation and its release, against the C run time's in the same run. The aim is at most
// one and a half times its cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "k17/sysport.h"

namespace {

constexpr int kPairsPerRound = 4096;

template <class Allocate, class Release>
double seconds_for_pairs(Allocate allocate, Release release) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPairsPerRound; ++i) {
        void* block = allocate(64);
        benchmark::DoNotOptimize(block);
        release(block);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Rounds of the two alternate, so that both see the same load on the machine.
void SmallPairAgainstMalloc(benchmark::State& state) {
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        theirs += seconds_for_pairs(std::malloc, std::free);
        const double seconds = seconds_for_pairs(os_malloc, os_free);
        state.SetIterationTime(seconds);
        ours += seconds;
    }
    state.counters["times_malloc"] = ours / theirs;
    state.counters["pair_ns"] =
        ours / static_cast<double>(state.iterations()) / kPairsPerRound * 1e9;
}
BENCHMARK(SmallPairAgainstMalloc)->UseManualTime();

}  // namespace
