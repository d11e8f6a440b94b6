// The wall-clock time of one piece of work, for benchmarks that time two things by turns in one
// run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace k17::bench {

// The barrier keeps the work's stores inside the timed span.
template <class Work>
double seconds_for(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the work and the reference by turns, each timed by `seconds`, and keeps the best time of
// each, which other work on the machine disturbs least; sets their ratio and fails the run where
// the work takes more than `limit` times the reference. Gives the two best times.
template <class Seconds, class Work, class Reference>
std::pair<double, double> best_by_turns(benchmark::State& state, double limit, Seconds seconds,
                                        Work work, Reference reference) {
    double best = INFINITY;
    double best_reference = INFINITY;
    for (auto _ : state) {
        const double elapsed = seconds(work);
        state.SetIterationTime(elapsed);
        best = std::min(best, elapsed);
        best_reference = std::min(best_reference, seconds(reference));
    }
    state.counters["ratio"] = best / best_reference;
    state.counters["limit"] = limit;
    if (best > limit * best_reference) state.SkipWithError("over the limit");
    return {best, best_reference};
}

}  // namespace k17::bench
