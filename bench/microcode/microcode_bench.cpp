// The microcode interpreter beside a plain loop that computes the same values lane by lane: on a
// full batch of 64 lanes and on a single quad, the batch that a lone triangle's three vertices
// make. That batch is a draw of its own, so it also makes its lanes ready as each draw does. Three
// programs: a lit, transformed pixel, mostly of four-channel instructions; a mix of the one- and
// two-channel operations and moves that compiled shaders are mostly made of; and one-channel
// operations alone. All must give the same bits as their loops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gpu/microcode_program.h"
#include "microcode_builder.h"
#include "seconds_for.h"

namespace {

using namespace k17;
using namespace k17::gpu;
using namespace k17::microcode;
using namespace k17::microcode::build;
using enum VectorOp;

// How many times the plain loop's time each may take.
constexpr double kFullBatchLimit = 0.5;
constexpr double kQuadLimit = 2;
// Runs of the program in each timed sample, so that a quad's run is long enough to time.
constexpr int kRunsPerSample = 64;

// r0 a position, r1 a normal, r2 a colour, r3 an offset; c0-c3 a matrix, c4 a light direction,
// c5 and c6 ambient and diffuse colours, c7 (0, 1, 0.5, 2).
constexpr std::array<Slot, 13> kInstructions{
    Alu().vector(Dot4, to(4, "x"), r(0), c(0)),
    Alu().vector(Dot4, to(4, "y"), r(0), c(1)),
    Alu().vector(Dot4, to(4, "z"), r(0), c(2)),
    Alu().vector(Dot4, to(4, "w"), r(0), c(3)),
    Alu().vector(Dot3, to(5, "x"), r(1), r(1)),
    Alu().scalar(ScalarOp::RecipSqIeee, to(5, "y"), r(5, "xx")),
    Alu().vector(Mul, to(6, "xyz"), r(1), r(5, "yyyy")),
    Alu().vector(Dot3, to(7, "x"), r(6), c(4)),
    Alu().vector(Max, to(7, "x"), r(7, "x"), c(7, "x")),
    Alu().vector(MulAdd, to(8), c(6), r(7, "xxxx"), c(5)),
    Alu().vector(Mul, to(8), r(8), r(2)),
    Alu().vector(Add, to(9), r(4), -r(3)),
    Alu().vector(MulAdd, out(0), r(9), c(7, "zzzz"), r(8)),
};
constexpr int kAluInstructions = kInstructions.size();
constexpr int kInputs = 4;

// Clauses of at most kMaxClauseLength instructions.
template <size_t N>
constexpr auto image_of(const std::array<Slot, N>& instructions) {
    ImageBuilder<16> image;
    for (size_t start = 0; start < N; start += kMaxClauseLength) {
        const size_t length = std::min<size_t>(kMaxClauseLength, N - start);
        image.exec(start + length == N ? CfOp::ExecEnd : CfOp::Exec,
                   std::span(instructions).subspan(start, length));
    }
    return image.dwords();
}
constexpr auto kImage = image_of(kInstructions);

// The same inputs and constants; the maximum against 1 keeps the square root's operand positive.
constexpr std::array<Slot, 12> kMixInstructions{
    Alu().vector(Mul, to(4, "x"), r(0, "xxxx"), c(0, "xxxx")),
    Alu().vector(Add, to(4, "y"), r(0, "yyyy"), c(1, "yyyy")),
    Alu().vector(MulAdd, to(5, "x"), r(4, "xxxx"), c(2, "xxxx"), r(1, "xxxx")),
    Alu().move(to(6), r(1)),
    Alu().vector(Max, to(5, "y"), r(4, "yyyy"), c(7, "yyyy")),
    Alu().vector(Mul, to(7, "xy"), r(5), c(3)),
    Alu().vector(Add, to(7, "zw"), r(2), -r(3)),
    Alu().scalar(ScalarOp::RecipSqIeee, to(8, "x"), r(5, "yy")),
    Alu().vector(Mul, to(9), r(6), r(8, "xxxx")),
    Alu().vector(Dot3, to(8, "y"), r(9), c(4)),
    Alu().vector(Add, to(10), r(7), r(9)),
    Alu().vector(MulAdd, out(0), r(10), c(7, "zzzz"), r(8, "yyyy")),
};
constexpr auto kMixImage = image_of(kMixInstructions);

// The same inputs and constants, one channel at a time, out to the colour too.
constexpr std::array<Slot, 12> kOneChannelInstructions{
    Alu().vector(Mul, to(4, "x"), r(0, "xxxx"), c(0, "xxxx")),
    Alu().vector(Add, to(4, "y"), r(0, "yyyy"), c(1, "yyyy")),
    Alu().vector(MulAdd, to(4, "z"), r(4, "xxxx"), c(2, "xxxx"), r(1, "xxxx")),
    Alu().vector(Max, to(4, "w"), r(4, "yyyy"), c(7, "yyyy")),
    Alu().vector(Mul, to(5, "x"), r(4, "zzzz"), r(4, "wwww")),
    Alu().vector(Add, to(5, "y"), r(1, "yyyy"), -r(2, "zzzz")),
    Alu().move(to(5, "z"), r(3, "wwww")),
    Alu().vector(Min, to(5, "w"), r(5, "xxxx"), r(5, "yyyy")),
    Alu().vector(Add, out(0, "x"), r(5, "xxxx"), r(4, "xxxx")),
    Alu().vector(Mul, out(0, "y"), r(5, "yyyy"), c(3, "yyyy")),
    Alu().vector(Max, out(0, "z"), r(5, "zzzz"), r(5, "wwww")),
    Alu().vector(MulAdd, out(0, "w"), r(4, "zzzz"), c(7, "zzzz"), r(5, "yyyy")),
};
constexpr auto kOneChannelImage = image_of(kOneChannelInstructions);

float multiply(float a, float b) { return a == 0 || b == 0 ? 0.0f : a * b; }

// Products from the last channel to the first.
template <size_t N>
float dot(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    float sum = multiply(a[N - 1], b[N - 1]);
    for (size_t i = N - 1; i-- > 0;) sum = sum + multiply(a[i], b[i]);
    return sum;
}

using Float4s = std::array<float, 4>;
using Constants = std::array<Float4s, 8>;

// The program written out, for one lane.
Float4s plain_lane(const Constants& c, const std::array<Float4s, kInputs>& in) {
    const Float4s position{dot<4>(in[0], c[0]), dot<4>(in[0], c[1]), dot<4>(in[0], c[2]),
                           dot<4>(in[0], c[3])};
    const float length2 = dot<3>(in[1], in[1]);
    const auto inverse = static_cast<float>(1.0 / std::sqrt(static_cast<double>(length2)));
    const Float4s normal{multiply(in[1][0], inverse), multiply(in[1][1], inverse),
                         multiply(in[1][2], inverse), 0};
    float light = dot<3>(normal, c[4]);
    light = light >= c[7][0] ? light : c[7][0];
    Float4s out;
    for (int i = 0; i < 4; ++i) {
        const float color = multiply(multiply(c[6][i], light) + c[5][i], in[2][i]);
        out[i] = multiply(position[i] + -in[3][i], c[7][2]) + color;
    }
    return out;
}

Float4s plain_mix_lane(const Constants& c, const std::array<Float4s, kInputs>& in) {
    const float r4x = multiply(in[0][0], c[0][0]);
    const float r4y = in[0][1] + c[1][1];
    const float r5x = multiply(r4x, c[2][0]) + in[1][0];
    const float r5y = r4y >= c[7][1] ? r4y : c[7][1];
    const Float4s r7{multiply(r5x, c[3][0]), multiply(r5y, c[3][1]), in[2][2] + -in[3][2],
                     in[2][3] + -in[3][3]};
    const auto r8x = static_cast<float>(1.0 / std::sqrt(static_cast<double>(r5y)));
    Float4s r9;
    for (int i = 0; i < 4; ++i) r9[i] = multiply(in[1][i], r8x);
    const float r8y = dot<3>(r9, c[4]);
    Float4s out;
    for (int i = 0; i < 4; ++i) out[i] = multiply(r7[i] + r9[i], c[7][2]) + r8y;
    return out;
}

float maximum(float a, float b) { return a >= b ? a : b; }
float minimum(float a, float b) { return a <= b ? a : b; }

Float4s plain_one_channel_lane(const Constants& c, const std::array<Float4s, kInputs>& in) {
    const float r4x = multiply(in[0][0], c[0][0]);
    const float r4y = in[0][1] + c[1][1];
    const float r4z = multiply(r4x, c[2][0]) + in[1][0];
    const float r4w = maximum(r4y, c[7][1]);
    const float r5x = multiply(r4z, r4w);
    const float r5y = in[1][1] + -in[2][2];
    const float r5z = in[3][3];
    const float r5w = minimum(r5x, r5y);
    return {r5x + r4x, multiply(r5y, c[3][1]), maximum(r5z, r5w), multiply(r4z, c[7][2]) + r5y};
}

class NoTextures final : public TextureUnits {
public:
    void sample(int, const SampleRequest&, int count, Vec4Lanes& out) const override {
        for (Lanes& channel : out.c) std::fill_n(channel.v, count, 0.0f);
    }
};

// Runs the two by turns and compares their best times for one run. A unit is an ALU instruction
// for each lane on a full batch, and for the whole batch on a quad.
template <class Work, class Reference>
void compare(benchmark::State& state, double units, double limit, Work work, Reference reference) {
    const auto seconds = [](auto action) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRunsPerSample; ++i) action();
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
               kRunsPerSample;
    };
    const double best = bench::best_by_turns(state, limit, seconds, work, reference).first;
    state.counters["ns_per_unit"] = best * 1e9 / units;
}

template <size_t N, class Lane>
void Interpreter(benchmark::State& state, const std::array<std::uint32_t, N>& image,
                 int instructions, Lane plain_lane, int live, double limit) {
    Constants constants;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j) constants[i][j] = 0.25f * static_cast<float>(i - j) + 0.125f;
    }
    constants[7] = {0, 1, 0.5f, 2};
    std::array<float, 4 * kConstantRegisters> constant_file{};
    std::memcpy(constant_file.data(), constants.data(), sizeof constants);

    const auto program = make_microcode_fragment_program(image, {});
    if (!program) return state.SkipWithError("the image was refused");
    const NoTextures textures;
    std::vector<Lanes> scratch(program->scratch_size() / sizeof(Lanes) + 1);
    const Environment environment{constant_file, textures,
                                  reinterpret_cast<std::byte*>(scratch.data())};
    program->prepare(environment);

    const auto batch = std::make_unique<FragmentBatch>();
    batch->count = (live + kQuadLanes - 1) / kQuadLanes * kQuadLanes;
    std::vector<std::array<Float4s, kInputs>> inputs(batch->count);
    for (int lane = 0; lane < batch->count; ++lane) {
        for (int i = 0; i < kInputs; ++i) {
            for (int j = 0; j < 4; ++j) {
                const float value = static_cast<float>((lane * 7 + i * 5 + j * 3) % 11) - 4.5f;
                inputs[lane][i][j] = value;
                batch->varyings[i][j][lane] = value;
            }
        }
    }
    std::vector<Float4s> expected(batch->count);
    const auto plain = [&] {
        for (int lane = 0; lane < batch->count; ++lane) {
            expected[lane] = plain_lane(constants, inputs[lane]);
        }
        benchmark::DoNotOptimize(expected.data());
    };
    const auto run = [&] {
        if (live < kLanes) program->prepare(environment);
        batch->live = first_lanes(live);
        program->run(environment, *batch);
    };

    run();
    plain();
    for (int lane = 0; lane < live; ++lane) {
        for (int i = 0; i < 4; ++i) {
            if (std::memcmp(&batch->color[i][lane], &expected[lane][i], sizeof(float)) != 0) {
                return state.SkipWithError("the interpreter and the plain loop differ");
            }
        }
    }
    const double units = live == kLanes ? double{kLanes} * instructions : instructions;
    compare(state, units, limit, run, plain);
}

void FullBatch(benchmark::State& state) {
    Interpreter(state, kImage, kAluInstructions, plain_lane, kLanes, kFullBatchLimit);
}
void ThreeLanes(benchmark::State& state) {
    Interpreter(state, kImage, kAluInstructions, plain_lane, 3, kQuadLimit);
}
void MixFullBatch(benchmark::State& state) {
    Interpreter(state, kMixImage, kMixInstructions.size(), plain_mix_lane, kLanes, kFullBatchLimit);
}
void MixThreeLanes(benchmark::State& state) {
    Interpreter(state, kMixImage, kMixInstructions.size(), plain_mix_lane, 3, kQuadLimit);
}
void OneChannelFullBatch(benchmark::State& state) {
    Interpreter(state, kOneChannelImage, kOneChannelInstructions.size(), plain_one_channel_lane,
                kLanes, kFullBatchLimit);
}

BENCHMARK(FullBatch)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ThreeLanes)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MixFullBatch)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MixThreeLanes)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(OneChannelFullBatch)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
