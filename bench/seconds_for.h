// The wall-clock time of one piece of work, for benchmarks that time two things by turns in one
// run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace k17::bench {

// The barrier keeps the work's stores inside the timed span.
template <class Work>
double seconds_for(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace k17::bench
