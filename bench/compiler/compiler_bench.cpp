// How the shader compiler's time and memory grow with the length of a program.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "compiler_session.h"
#include "microcode.h"

namespace {

using namespace k17::il;

constexpr int kLongest = 400;
constexpr int kLimitMilliseconds = 10;
constexpr int kLimitMegabytes = 8;

std::size_t g_bytes;
std::size_t g_peak_bytes;

void count_allocations(k17::sc::ClientCallbacks& client) {
    client.allocate = [](void*, std::size_t size) {
        void* block = std::calloc(size, 1);
        g_peak_bytes = std::max(g_peak_bytes, g_bytes += malloc_usable_size(block));
        return block;
    };
    client.free = [](void*, void* block) {
        g_bytes -= std::min(g_bytes, malloc_usable_size(block));
        std::free(block);
        return 0;
    };
    g_bytes = g_peak_bytes = 0;
}

// One block, the scheduler's hardest case: eight interleaved strands of the vector and scalar work
// that lighting consists of.
Program lighting_like(int instructions) {
    using enum Opcode;
    constexpr unsigned kStrands = 8;
    Builder b(Stage::Vertex);
    for (unsigned n = 0; n < kStrands; ++n) b.Stream(R(n), n);
    for (unsigned i = 0; i < static_cast<unsigned>(instructions); ++i) {
        const Operand own = R(i % kStrands), other = R((i + 3) % kStrands), constant = C(i % 64);
        switch (i % 5) {
        case 0:
            b.Op(MulAdd, own, {own, constant, other});
            break;
        case 1:
            b.Op(Dot3, R(i % kStrands).Only("w"), {own, other});
            break;
        case 2:
            b.Op(Reciprocal, R(i % kStrands).Only("x"), {own});
            break;
        case 3:
            b.Op(Mul, R(i % kStrands).Only("xyz"), {own, other["w"]});
            break;
        default:
            b.Op(Add, own, {own, constant});
        }
    }
    b.Move(Position(), R(0));
    for (unsigned n = 1; n < kStrands; ++n) b.Move(Interpolant(n), R(n));
    return b.Finish();
}

std::string limits(const char* joint) {
    return std::to_string(kLimitMilliseconds) + " ms " + joint + " " +
           std::to_string(kLimitMegabytes) + " MB";
}

void compile(benchmark::State& state) {
    const Program program = lighting_like(static_cast<int>(state.range(0)));
    k17::test::CompilerSession session;
    count_allocations(session.handle()->compiler->client);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (session.Compile(program) != k17::sc::CompileResult::Ok) {
            return state.SkipWithError("the program does not compile");
        }
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;

    const double megabytes = static_cast<double>(g_peak_bytes) / (1 << 20);
    state.counters["arena_MB"] = megabytes;
    state.counters["units"] =
        static_cast<double>(session.microcode().size() / k17::microcode::kUnitDwords);
    const bool fast =
        elapsed.count() / static_cast<double>(state.iterations()) < kLimitMilliseconds;
    state.SetLabel(fast && megabytes < kLimitMegabytes ? "within " + limits("and")
                                                       : "OVER " + limits("or"));
}
BENCHMARK(compile)->Arg(50)->Arg(100)->Arg(200)->Arg(kLongest)->Unit(benchmark::kMillisecond);

}  // namespace
