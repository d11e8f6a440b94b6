// The microcode interpreter, on images written by hand.
#include <gmock/gmock.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <random>

#include "gpu/pipeline.h"
#include "gpu/texture.h"
#include "gpu/vertex_streams.h"
#include "microcode_builder.h"
#include "microcode_runner.h"

namespace k17::test {
namespace {

using namespace microcode;
using namespace microcode::build;
using testing::ElementsAre;
using testing::IsNan;

using Builder = ImageBuilder<24>;
using enum Source::Index;
constexpr float kInf = INFINITY;

Float4 color_of(const Builder& image, const MicrocodeInputs& inputs,
                const MicrocodeState& state = {}) {
    return run_pixels(image.dwords(), state, {inputs})[0].color;
}

Builder one_clause(std::initializer_list<Slot> clause) {
    return Builder().exec(CfOp::ExecEnd, clause);
}

TEST(Interpreter, CopiesRegisterZeroToTheColour) {
    constexpr std::array<uint32_t, 6> image{0x00001001, 0x00002000, 0, 0x140F8000, 0, 0xE2000000};
    static_assert(ImageBuilder<2>().exec(CfOp::ExecEnd, {Alu().move(out(0), r(0))}).dwords() ==
                  image);

    EXPECT_THAT(run_pixels(image, {}, {{{0, {1, 2, 3, 4}}}})[0].color, ElementsAre(1, 2, 3, 4));
}

TEST(Interpreter, VectorOperations) {
    const MicrocodeInputs in{
        {0, {1.5f, -2.25f, 0, 4}}, {1, {2, -2.25f, kInf, -1}}, {2, {5, 6, 7, 8}}};
    const std::pair<VectorOp, Float4> cases[] = {
        {VectorOp::Add, {3.5f, -4.5f, kInf, 3}},
        {VectorOp::Mul, {3, 5.0625f, 0, -4}},
        {VectorOp::Max, {2, -2.25f, kInf, 4}},
        {VectorOp::Min, {1.5f, -2.25f, 0, -1}},
        {VectorOp::SetE, {0, 1, 0, 0}},
        {VectorOp::SetGt, {0, 0, 0, 1}},
        {VectorOp::SetGte, {0, 1, 0, 1}},
        {VectorOp::SetNe, {1, 0, 1, 1}},
        {VectorOp::Frac, {0.5f, 0.75f, 0, 0}},
        {VectorOp::Trunc, {1, -2, 0, 4}},
        {VectorOp::Floor, {1, -3, 0, 4}},
        {VectorOp::MulAdd, {8, 11.0625f, 7, 4}},
        {VectorOp::CndE, {5, 6, kInf, 8}},
        {VectorOp::CndGte, {2, 6, kInf, -1}},
        {VectorOp::CndGt, {2, 6, 7, -1}},
        {VectorOp::Dot4, {4.0625f, 4.0625f, 4.0625f, 4.0625f}},
        {VectorOp::Dot3, {8.0625f, 8.0625f, 8.0625f, 8.0625f}},
        {VectorOp::Dot2Add, {13.0625f, 13.0625f, 13.0625f, 13.0625f}},
        {VectorOp::Max4, {4, 4, 4, 4}},
        {VectorOp::Dst, {1, 5.0625f, 0, -1}},
        {VectorOp::Cube, {1.5f, 0, 8, 2}},  // direction (0, 4, 1.5): the +y face
    };
    for (const auto& [op, expected] : cases) {
        EXPECT_EQ(color_of(one_clause({Alu().vector(op, out(0), r(0), r(1), r(2))}), in), expected)
            << kVectorOps[static_cast<size_t>(op)].name;
    }
}

TEST(Interpreter, ScalarOperations) {
    struct Case {
        ScalarOp op;
        float a, b, expected;
    };
    constexpr float previous = 3;
    const Case cases[] = {
        {ScalarOp::Add, 5, 2, 7},
        {ScalarOp::Sub, 5, 2, 3},
        {ScalarOp::Mul, 0, kInf, 0},
        {ScalarOp::AddPrev, 5, 0, 8},
        {ScalarOp::SubPrev, 5, 0, 2},
        {ScalarOp::MulPrev, 5, 0, 15},
        {ScalarOp::MulPrev2, 5, 1, 15},
        {ScalarOp::MulPrev2, 5, 0, -FLT_MAX},
        {ScalarOp::Min, 5, 2, 2},
        {ScalarOp::SetE, 0, 9, 1},
        {ScalarOp::SetGt, 0, -9, 0},
        {ScalarOp::SetGte, 0, 9, 1},
        {ScalarOp::SetNe, -1, -1, 1},
        {ScalarOp::Frac, -0.25f, 0, 0.75f},
        {ScalarOp::ExpIeee, -2, 0, 0.25f},
        {ScalarOp::LogIeee, 8, 0, 3},
        {ScalarOp::LogIeee, 0, 0, -kInf},
        {ScalarOp::LogClamp, 0, 0, -FLT_MAX},
        {ScalarOp::RecipIeee, -0.0f, 0, -kInf},
        {ScalarOp::RecipClamp, -0.0f, 0, -FLT_MAX},
        {ScalarOp::RecipFf, 0, 0, 0},
        {ScalarOp::RecipSqIeee, 16, 0, 0.25f},
        {ScalarOp::RecipSqClamp, 0, 0, FLT_MAX},
        {ScalarOp::SqrtIeee, 9, 0, 3},
        {ScalarOp::Cos, 0, 0, 1},
        {ScalarOp::PredSetGt, 1, 0, 0},
        {ScalarOp::PredSetNe, 0, 0, 1},
        {ScalarOp::PredSetInv, 1, 0, 0},
        {ScalarOp::PredSetInv, 2, 0, 2},
        {ScalarOp::PredSetPop, 0, 0, 0},
        {ScalarOp::PredSetPop, 3, 0, 2},
    };
    for (const auto& [op, a, b, expected] : cases) {
        // The previous result outlives a NOP and the end of its clause.
        const Builder image =
            Builder()
                .exec(CfOp::Exec, {Alu().scalar(ScalarOp::Max, to(1, "x"), r(0, "x")), Alu()})
                .exec(CfOp::ExecEnd, {Alu().scalar(op, out(0), r(0, "yz"))});
        EXPECT_EQ(color_of(image, {{0, {previous, a, b, 0}}})[0], expected)
            << kScalarOps[static_cast<size_t>(op)].name << " of " << a;
    }
}

TEST(Interpreter, OperandsComeFromBothBanksWithModifiers) {
    MicrocodeState state;
    state.constants[200] = {10, 20, 30, 40};
    state.program.literals[3] = {1, 2, 3, 4};
    const Builder image = one_clause({
        Alu().vector(VectorOp::Add, to(45), -r(0, "wzyx").abs(), c(200)),
        Alu().vector(VectorOp::Mul, out(0, "xy"), r(45), k(3, "wz")),
        Alu().scalar(ScalarOp::SubConst0, out(0, "z"), c(200, "w"), r(45, "y")),
        Alu().scalar(ScalarOp::AddConst0, out(0, "w").clamped(), -k(3, "y"), r(0, "x")),
    });
    // R45 = (6, 17, 28, 37.5)
    EXPECT_THAT(color_of(image, {{0, {-2.5f, 2, -3, 4}}}, state), ElementsAre(24, 51, 23, 0.5f));
}

TEST(Interpreter, BothHalvesReadBeforeEitherWrites) {
    const Builder image = one_clause({
        Alu().move(to(0, "x"), r(0, "y")).scalar(ScalarOp::Max, to(0, "y"), r(0, "x")),
        Alu().move(out(0), r(0)),
    });
    EXPECT_THAT(color_of(image, {{0, {1, 2, 3, 4}}}), ElementsAre(2, 1, 3, 4));
}

TEST(Interpreter, AnOperationThatWritesWhatItReadsReadsItFirst) {
    const MicrocodeInputs in{{0, {1, 2, 3, 4}}, {1, {10, 20, 30, 40}}};
    const std::pair<Slot, Float4> cases[] = {
        // Later channels read channels that earlier ones write.
        {Alu().vector(VectorOp::Add, to(0), r(0, "wzyx"), r(1)), {14, 23, 32, 41}},
        {Alu().vector(VectorOp::Dot4, to(0, "yz"), r(0), r(1)), {1, 300, 300, 4}},
        // The scalar half reads what the vector half writes.
        {Alu()
             .vector(VectorOp::Mul, to(0, "x"), r(0), r(1))
             .scalar(ScalarOp::Add, to(0, "w"), r(0, "xy")),
         {10, 2, 3, 3}},
    };
    for (const auto& [slot, expected] : cases) {
        EXPECT_EQ(color_of(one_clause({slot, Alu().move(out(0), r(0))}), in), expected);
    }

    // Each lane's gradients come from the coordinates of its whole quad.
    const std::vector<MicrocodeInputs> quad{
        {{0, {1, 2, 0, 5}}}, {{0, {4, 3, 0, 5}}}, {{0, {8, 7, 0, 5}}}, {{0, {0, 0, 0, 5}}}};
    const auto gradients = run_pixels(
        one_clause({fetch_slot(FetchOp::GetGradient, 0, 0, "xyzw", r(0)), Alu().move(out(0), r(0))})
            .dwords(),
        {}, quad);
    for (const MicrocodeOutputs& lane : gradients) EXPECT_THAT(lane.color, ElementsAre(3, 7, 1, 5));
}

TEST(Interpreter, ExportsFillInZerosAndOnes) {
    Alu word = Alu().move(out(0, "xy"), r(0)).scalar(ScalarOp::Max, out(0, "y"), r(0));
    EXPECT_THAT(color_of(one_clause({word}), {{0, {5, 6, 7, 8}}}),
                ElementsAre(5, 1, IsNan(), IsNan()));
    word.word.set(alu::kExportZeroFill, true);
    EXPECT_THAT(color_of(one_clause({word}), {{0, {5, 6, 7, 8}}}), ElementsAre(5, 1, 0, 0));
}

TEST(Interpreter, PredicateKillAndAddressArePerLane) {
    MicrocodeState state;
    state.constants[11] = {1, 1, 1, 1};
    state.constants[12] = {2, 2, 2, 2};
    const Builder image = one_clause({
        Alu().scalar(ScalarOp::MovA, nowhere, r(0, "y")),
        Alu().scalar(ScalarOp::PredSetGt, nowhere, r(0, "x")),
        Alu().move(out(0), c(10).by(Address)).when(true),
        Alu().move(out(0), -c(10).by(Address)).when(false),
        Alu().scalar(ScalarOp::KillGt, nowhere, r(0, "z")).when(false),
    });
    const auto out = run_pixels(
        image.dwords(), state,
        {{{0, {1, 0.6f, 1, 0}}}, {{0, {0, 2, 0, 0}}}, {{0, {1, 1e9f, 0, 0}}}, {{0, {0, 1, 1, 0}}}});
    EXPECT_THAT((Float4{out[0].color[0], out[1].color[0], out[2].color[0], out[3].color[0]}),
                ElementsAre(1, -2, 0, -1));
    EXPECT_THAT((std::array{out[0].killed, out[1].killed, out[2].killed, out[3].killed}),
                ElementsAre(false, false, false, true));
}

TEST(Interpreter, LoopsCallsAndJumpsFollowTheirConstants) {
    const Builder image =
        Builder()
            .add(control(CfOp::LoopStart, 3).set(cf::kLoopId, 5))
            .add(control(CfOp::Call, 6).set(cf::kForced, true))
            .add(control(CfOp::LoopEnd, 1).set(cf::kLoopId, 5))
            .add(control(CfOp::Jump, 5).set(cf::kJumpBool, 77).set(cf::kCondition, true))
            .exec(CfOp::Exec, {Alu().move(to(0), -r(0))})
            .exec(CfOp::ExecEnd, {Alu().move(out(0), r(0))})
            .exec(CfOp::Exec, {Alu().vector(VectorOp::Add, to(0), r(0), c(1).by(Loop))})
            .add(control(CfOp::Return));
    MicrocodeState state;
    for (int i = 0; i < 16; ++i) state.constants[i][0] = static_cast<float>(1 << i);
    const MicrocodeInputs in{{0, {1, 0, 0, 0}}};

    EXPECT_EQ(color_of(image, in, state)[0], -1);
    state.program.loops[5] = {.count = 3, .start = 2, .step = 3};
    state.program.bools[77] = true;
    EXPECT_EQ(color_of(image, in, state)[0], 1 + 8 + 64 + 512);
}

TEST(Interpreter, AnEndlessProgramEnds) {
    const Builder image = Builder()
                              .add(control(CfOp::Jump, 0).set(cf::kForced, true))
                              .exec(CfOp::ExecEnd, {Alu().move(out(0), r(0))});
    EXPECT_THAT(color_of(image, {})[0], IsNan());
}

// Keeps, for each batch, the turns that the program below took, or -1 where it ran too briefly to
// export anything.
class TurnsPerBatch final : public gpu::VertexSink {
public:
    void begin_batch(uint32_t ordinal) override { first_ = ordinal; }
    void end_batch(const gpu::VertexBatch& batch) override {
        const bool exported = batch.varyings[0][1][0] == static_cast<float>(first_);
        turns.push_back(exported ? batch.varyings[0][0][0] : -1);
    }
    void store(int, const gpu::Vec4Lanes&, unsigned, gpu::LaneMask) override {}

    std::vector<float> turns;

private:
    uint32_t first_ = 0;
};

TEST(Interpreter, AProgramThatRunsOutOfStepsIsEndedCheaplyInTheRestOfTheDraw) {
    // Counts its turns in export 0.x, with its vertex index in 0.y, and turns again while the
    // jump is taken: always, or while bool 0 is set, which it is not.
    const auto image = [](CfInstruction jump) {
        return Builder()
            .exec(CfOp::Exec, {Alu().move(to(1, "x"), c(0)), Alu().move(to(1, "y"), r(0, "x"))})
            .exec(CfOp::Exec, {Alu().vector(VectorOp::Add, to(1), r(1), c(1, "xyyy")),
                               Alu().move(out(0), r(1))})
            .add(jump.set(cf::kTarget, 1))
            .exec(CfOp::ExecEnd, {Alu()})
            .dwords();
    };
    gpu::Constants constants{};
    constants[4] = 1;  // c1.x
    const gpu::VertexStreams no_vertices;
    const gpu::TextureSlots no_textures;
    constexpr int kBatches = 200;

    // One pipeline for both, so that the program that ends runs in the scratch memory that the
    // endless one ran out of steps in.
    gpu::Pipeline pipeline;
    for (const bool endless : {true, false}) {
        const auto vertex = gpu::make_microcode_vertex_program(
            image(endless ? control(CfOp::Jump).set(cf::kForced, true)
                          : control(CfOp::Jump).set(cf::kJumpBool, 0).set(cf::kCondition, true)),
            {});
        const auto pixel = gpu::make_microcode_fragment_program(one_clause({Alu()}).dwords(), {});
        ASSERT_TRUE(vertex && pixel);
        TurnsPerBatch sink;
        pipeline.process_vertices({.topology = gpu::Topology::Points,
                                   .vertices = {.count = kBatches * gpu::kLanes},
                                   .inputs = no_vertices,
                                   .textures = no_textures,
                                   .vertex_program = *vertex,
                                   .vertex_constants = constants,
                                   .fragment_program = *pixel,
                                   .fragment_constants = constants},
                                  sink);
        ASSERT_EQ(sink.turns.size(), size_t{kBatches});
        EXPECT_EQ(pipeline.statistics().draws_out_of_steps, 1u);
        if (!endless) {
            EXPECT_THAT(sink.turns, testing::Each(1));
            continue;
        }
        // The first batch shows that the program does not end; the others together get no more
        // turns than it had, each far fewer, and once those are spent the batches end at once.
        const float first = sink.turns[0];
        const std::span later(sink.turns.begin() + 1, sink.turns.end());
        EXPECT_GT(first, 10000);
        EXPECT_THAT(later, testing::Each(testing::Lt(first / 16)));
        EXPECT_LE(
            std::accumulate(later.begin(), later.end(), 0.0f,
                            [](float sum, float turns) { return sum + std::max(turns, 0.f); }),
            first);
        EXPECT_GT(later.front(), 0);
        EXPECT_EQ(later.back(), -1);
    }
}

// Keeps export 0 of the first lane of each batch.
class FirstLanes final : public gpu::VertexSink {
public:
    void begin_batch(uint32_t) override {}
    void end_batch(const gpu::VertexBatch& batch) override {
        firsts.push_back(batch.varyings[0][0][0]);
    }
    void store(int, const gpu::Vec4Lanes&, unsigned, gpu::LaneMask) override {}

    std::vector<float> firsts;
};

TEST(Interpreter, RegistersReadBeforeTheyAreWrittenStartADrawAtZeroAndLastThroughIt) {
    gpu::Constants constants{};
    constants[4] = 1;     // c1.x
    constants[8] = 1234;  // c2.x
    const auto counting = gpu::make_microcode_vertex_program(
        one_clause({Alu().vector(VectorOp::Add, to(5), r(5), c(1, "x")), Alu().move(out(0), r(5))})
            .dwords(),
        {});
    // Leaves other values in the registers of the scratch memory.
    const auto spoiling = gpu::make_microcode_vertex_program(
        one_clause({Alu().move(to(5), c(2, "x")), Alu().move(out(0), r(5))}).dwords(), {});
    const auto pixel = gpu::make_microcode_fragment_program(one_clause({Alu()}).dwords(), {});
    ASSERT_TRUE(counting && spoiling && pixel);
    const gpu::VertexStreams no_vertices;
    const gpu::TextureSlots no_textures;

    gpu::Pipeline pipeline;
    const auto draw = [&](const gpu::VertexProgram& program) {
        FirstLanes sink;
        pipeline.process_vertices({.topology = gpu::Topology::Points,
                                   .vertices = {.count = 2 * gpu::kLanes + 8},
                                   .inputs = no_vertices,
                                   .textures = no_textures,
                                   .vertex_program = program,
                                   .vertex_constants = constants,
                                   .fragment_program = *pixel,
                                   .fragment_constants = constants},
                                  sink);
        return sink.firsts;
    };
    EXPECT_THAT(draw(*spoiling), ElementsAre(1234, 1234, 1234));
    EXPECT_THAT(draw(*counting), ElementsAre(1, 2, 3));
    EXPECT_THAT(draw(*spoiling), ElementsAre(1234, 1234, 1234));
    EXPECT_THAT(draw(*counting), ElementsAre(1, 2, 3));
}

TEST(Interpreter, VerticesAreFetchedAndExported) {
    MicrocodeState state;
    state.program.literals[0] = {2, 2, 2, 2};
    const Builder image = one_clause({
        fetch_slot(FetchOp::Vertex, 7, 1, "zy01", r(0, "x")),
        Alu().move(out(kExportPosition), r(1)),
        Alu().move(out(3), r(0, "x")),
        Alu().move(out(kExportPointSize, "x"), r(1, "y")),
        Alu().move(out(kExportMemoryAddress), k(0)),
        Alu().move(out(kExportMemoryData, "xw"), r(1)),
    });
    const auto out =
        run_vertices(image.dwords(), state, {{{7, {1, 2, 3, 4}}}, {{7, {5, 6, 7, 8}}}});
    EXPECT_THAT(out[1].position, ElementsAre(7, 6, 0, 1));
    EXPECT_THAT(out[1].varyings[3], ElementsAre(1, 1, 1, 1));
    EXPECT_EQ(out[1].point_size, 6);
    EXPECT_THAT(out[0].memory.at(2), ElementsAre(3, IsNan(), IsNan(), 1));
}

TEST(Interpreter, SamplingTakesItsLodAndGradientsFromTheQuad) {
    MicrocodeState state;
    state.texture = [](const TextureLookup& at) {
        return Float4{at.coord[0], at.coord[1], at.lod, static_cast<float>(at.slot)};
    };
    Slot sample = fetch_slot(FetchOp::Sample, 9, 1, "xyzw", r(0, "yx"));
    sample.word.set(texture_fetch::kRegisterLod, RegisterLod::PerQuad);
    const std::vector<MicrocodeInputs> quad{
        {{0, {1, 2, 0, 5}}}, {{0, {4, 3, 0, 5}}}, {{0, {8, 7, 0, 5}}}, {{0, {0, 0, 0, 5}}}};
    const auto run = [&](Slot first, Slot second) {
        return run_pixels(one_clause({first, second, Alu().move(out(0), r(1))}).dwords(), state,
                          quad);
    };

    EXPECT_THAT(run(fetch_slot(FetchOp::SetLod, 9, 0, "____", r(0, "w")), sample)[1].color,
                ElementsAre(3, 4, 5, 9));
    EXPECT_THAT(run(Alu(), fetch_slot(FetchOp::GetGradient, 0, 1, "xyzw", r(0)))[3].color,
                ElementsAre(3, 7, 1, 5));
}

TEST(Interpreter, AsksOnlyForTheInterpolantsItReads) {
    const Builder image = one_clause({
        Alu().move(to(2, "x"), r(0, "z")),
        Alu().move(to(2, "y"), r(0, "z")).when(true),
        Alu().vector(VectorOp::Dot3, out(0), r(2), r(2)),
    });
    const auto program = gpu::make_microcode_fragment_program(image.dwords(), {});
    const auto& read = program->traits().varying_components;
    EXPECT_THAT((std::array{read[0], read[1], read[2]}), ElementsAre(0b0100, 0, 0b0110));
    EXPECT_FALSE(program->traits().may_discard);
}

TEST(Interpreter, ListsItsFetchesInClauseOrder) {
    const auto image = Builder()
                           .exec(CfOp::Exec, {Alu().move(to(1), r(0)),
                                              fetch_slot(FetchOp::Vertex, 7, 1, "xyzw", r(0))})
                           .exec(CfOp::ExecEnd, {fetch_slot(FetchOp::Sample, 3, 2, "xyzw", r(1)),
                                                 Alu().move(out(0), r(2)),
                                                 fetch_slot(FetchOp::Vertex, 5, 1, "xyzw", r(0))})
                           .dwords();
    std::vector<uint32_t> constants;
    for (const FetchInstruction& fetch : gpu::microcode_fetches(image))
        constants.push_back(fetch.get(fetch::kConstantIndex));
    EXPECT_THAT(constants, ElementsAre(7, 3, 5));
    EXPECT_THAT(gpu::microcode_fetches(std::span(image).first(kUnitDwords)), testing::IsEmpty());
}

TEST(Interpreter, DamagedImagesAreRefusedOrRunSafely) {
    const auto sound =
        Builder()
            .add(control(CfOp::LoopStart, 3))
            .exec(CfOp::Exec, {fetch_slot(FetchOp::Sample, 0, 1, "xyzw", r(0)),
                               Alu().vector(VectorOp::MulAdd, to(2), r(1), c(1), r(2))})
            .add(control(CfOp::LoopEnd, 1))
            .exec(CfOp::ExecEnd, {Alu().move(out(0), r(2))})
            .dwords();
    constexpr size_t kLength = 5 * kUnitDwords;
    for (size_t length = 0; length < kLength; ++length) {
        const std::vector<uint32_t> cut(sound.begin(), sound.begin() + length);
        EXPECT_EQ(gpu::make_microcode_vertex_program(cut, {}), nullptr) << length;
    }

    MicrocodeState state;
    state.program.loops.fill({.count = 2, .start = INT32_MAX, .step = INT32_MAX});
    std::mt19937 random(1);
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint32_t> image(sound.begin(), sound.begin() + kLength);
        for (int flips = 0; flips < 12; ++flips) image[random() % kLength] ^= 1u << random() % 32;
        if (!gpu::make_microcode_vertex_program(image, {})) continue;
        ++accepted;
        run_vertices(image, state, {{}});
        run_pixels(image, state, {{}});
    }
    EXPECT_GT(accepted, 40);
}

// Runs `image` on batches of several sizes: part of a quad, one quad, an odd count of quads with a
// partial last one, and a full batch. Lane n's inputs are scaled by n + 1.
template <typename Check>
void on_batch_sizes(const Builder& image, const MicrocodeInputs& in, Check check,
                    const MicrocodeState& state = {}) {
    for (const size_t count : {size_t{3}, size_t{4}, size_t{9}, size_t{12}, size_t{gpu::kLanes}}) {
        std::vector<MicrocodeInputs> pixels(count, in);
        for (size_t lane = 0; lane < count; ++lane) {
            for (auto& [slot, value] : pixels[lane]) {
                for (float& v : value) v *= static_cast<float>(lane + 1);
            }
        }
        const auto results = run_pixels(image.dwords(), state, pixels);
        ASSERT_EQ(results.size(), count);
        for (size_t lane = 0; lane < count; ++lane) {
            check(results[lane].color, static_cast<float>(lane + 1), count);
        }
    }
}

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

TEST(Interpreter, ZeroTimesAnythingIsPositiveZeroInEveryMultiplyAndBatchSize) {
    constexpr float kNan = NAN;
    constexpr float kTiny = 1e-30f;
    // Lane scaling keeps zeros, infinities and NaNs what they are; the last channel underflows to a
    // negative zero from two non-zero factors, which stays negative.
    const MicrocodeInputs in{{0, {0, -0.0f, kNan, -kTiny}},
                             {1, {kInf, 5, -0.0f, kTiny}},
                             {2, {-0.0f, -0.0f, -0.0f, -0.0f}}};
    const uint32_t kPlusZero = 0, kMinusZero = 0x8000'0000u;
    const std::pair<Builder, std::array<uint32_t, 4>> cases[] = {
        // Into a register in place, then out.
        {one_clause({Alu().vector(VectorOp::Mul, to(3), r(0), r(1)), Alu().move(out(0), r(3))}),
         {kPlusZero, kPlusZero, kPlusZero, kMinusZero}},
        // Straight into the export, and with the sources' modifiers staged first.
        {one_clause({Alu().vector(VectorOp::Mul, out(0), -r(0).abs(), r(1))}),
         {kPlusZero, kPlusZero, kPlusZero, kMinusZero}},
        // The zero product plus a negative zero.
        {one_clause({Alu().vector(VectorOp::MulAdd, out(0), r(0), r(1), r(2))}),
         {kPlusZero, kPlusZero, kPlusZero, kMinusZero}},
        // Products of zeros summed.
        {one_clause({Alu().vector(VectorOp::Dot3, out(0), r(0), r(1))}),
         {kPlusZero, kPlusZero, kPlusZero, kPlusZero}},
        // The scalar unit, beside a vector operation in place and alone.
        {one_clause({Alu()
                         .vector(VectorOp::Mul, to(3, "y"), r(0), r(1))
                         .scalar(ScalarOp::Mul, to(3, "x"), r(0, "xz")),
                     Alu().scalar(ScalarOp::Mul, to(3, "z"), r(0, "yw")),
                     Alu().scalar(ScalarOp::MulPrev, to(3, "w"), r(0, "z")),
                     Alu().move(out(0), r(3))}),
         {kPlusZero, kPlusZero, kPlusZero, kPlusZero}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        on_batch_sizes(cases[i].first, in, [&](const Float4& color, float, size_t count) {
            const std::array<uint32_t, 4> got{bits(color[0]), bits(color[1]), bits(color[2]),
                                              bits(color[3])};
            EXPECT_EQ(got, cases[i].second) << "case " << i << ", batch of " << count;
        });
    }
}

TEST(Interpreter, ZeroTimesAnythingIsPositiveZeroWhenAConstantIsAFactor) {
    constexpr float kNan = NAN;
    constexpr float kTiny = 1e-30f;
    MicrocodeState state;
    state.constants[0] = {kInf, 5, -0.0f, kTiny};
    state.constants[1] = {0, -0.0f, 0, 2};
    state.constants[2] = {2, -3, kInf, 0.5f};  // no zero among them
    const MicrocodeInputs in{{0, {0, -0.0f, kNan, -kTiny}},
                             {1, {kInf, kNan, -kInf, 3}},
                             {2, {-0.0f, -0.0f, -0.0f, -0.0f}}};
    const uint32_t kPlusZero = 0, kMinusZero = 0x8000'0000u;
    using Expected = std::array<uint32_t, 4> (*)(float);
    const auto zeros = [](float) { return std::array<uint32_t, 4>{}; };
    // The last channel underflows to a negative zero from two non-zero factors.
    const auto underflow = [](float) {
        return std::array<uint32_t, 4>{kPlusZero, kPlusZero, kPlusZero, kMinusZero};
    };
    const auto six = [](float s) { return std::array<uint32_t, 4>{0, 0, 0, bits(6 * s)}; };
    const auto minus_six = [](float s) { return std::array<uint32_t, 4>{0, 0, 0, bits(-6 * s)}; };
    const auto six_everywhere = [](float s) {
        return std::array<uint32_t, 4>{bits(6 * s), bits(6 * s), bits(6 * s), bits(6 * s)};
    };
    const std::pair<Slot, Expected> cases[] = {
        {Alu().vector(VectorOp::Mul, out(0), r(0), c(0)), underflow},
        {Alu().vector(VectorOp::Mul, out(0), c(0), r(0)), underflow},
        {Alu().vector(VectorOp::Mul, out(0), r(1), -c(1)), minus_six},
        {Alu().vector(VectorOp::MulAdd, out(0), r(1), c(1), r(2)), six},
        {Alu().vector(VectorOp::MulAdd, out(0), c(1), r(1), r(2)), six},
        {Alu().vector(VectorOp::Dot4, out(0), r(1), c(1)), six_everywhere},
        {Alu().vector(VectorOp::Dot3, out(0), r(1), c(1)), zeros},
        {Alu().vector(VectorOp::Dot3, out(0), c(1), r(1)), zeros},
        {Alu().vector(VectorOp::Dot2Add, out(0), c(1), r(1), r(2)), zeros},
        {Alu().vector(VectorOp::Dot2Add, out(0), r(1), c(1), r(2)), zeros},
        {Alu().vector(VectorOp::Dot4, out(0), r(2), c(2)), zeros},
        {Alu().vector(VectorOp::Dot3, out(0), c(2), r(2)), zeros},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        on_batch_sizes(
            one_clause({cases[i].first}), in,
            [&](const Float4& color, float scale, size_t count) {
                const std::array<uint32_t, 4> got{bits(color[0]), bits(color[1]), bits(color[2]),
                                                  bits(color[3])};
                EXPECT_EQ(got, cases[i].second(scale)) << "case " << i << ", batch of " << count;
            },
            state);
    }
}

TEST(Interpreter, AModifiedOperandOfItsOwnDestinationIsReadBeforeTheWrite) {
    const MicrocodeInputs in{{0, {1, 2, 3, 4}}, {1, {10, 20, 30, 40}}};
    using Expected = Float4 (*)(float);
    const std::pair<Slot, Expected> cases[] = {
        {Alu().vector(VectorOp::Mul, to(0), -r(0), r(1)),
         [](float s) {
             return Float4{-10 * s * s, -40 * s * s, -90 * s * s, -160 * s * s};
         }},
        {Alu().vector(VectorOp::Mul, to(0), -r(0, "yxwz"), r(1)),
         [](float s) {
             return Float4{-20 * s * s, -20 * s * s, -120 * s * s, -120 * s * s};
         }},
        {Alu().vector(VectorOp::MulAdd, to(0, "xy"), r(0, "yx").abs(), -r(0), r(0, "zz")),
         [](float s) {
             return Float4{3 * s - 2 * s * s, 3 * s - 2 * s * s, 3 * s, 4 * s};
         }},
        // Outside a loop the loop index is 0, so the relative operand is the destination.
        {Alu().vector(VectorOp::Add, to(0), -r(0, "wzyx").by(Loop), r(1)),
         [](float s) {
             return Float4{6 * s, 17 * s, 28 * s, 39 * s};
         }},
        // The scalar half reads a modified channel that the vector half writes.
        {Alu()
             .vector(VectorOp::Mul, to(0, "x"), -r(0), r(1))
             .scalar(ScalarOp::Add, to(0, "w"), -r(0, "xy")),
         [](float s) {
             return Float4{-10 * s * s, 2 * s, 3 * s, -3 * s};
         }},
    };
    for (const auto& [slot, expected] : cases) {
        on_batch_sizes(one_clause({slot, Alu().move(out(0), r(0))}), in,
                       [&](const Float4& color, float scale, size_t count) {
                           EXPECT_EQ(color, expected(scale)) << "batch of " << count;
                       });
    }
}

TEST(Interpreter, EachDrawSpreadsItsOwnConstantsAndExportsGoOnlyWhereTheStageHasThem) {
    // Export 40 has no place in a vertex stage; writing it must change nothing.
    const auto program = gpu::make_microcode_vertex_program(
        one_clause({Alu().move(out(40), r(0)), Alu().move(out(0), c(1, "x"))}).dwords(), {});
    const auto pixel = gpu::make_microcode_fragment_program(one_clause({Alu()}).dwords(), {});
    ASSERT_TRUE(program && pixel);
    const gpu::VertexStreams no_vertices;
    const gpu::TextureSlots no_textures;
    const auto draw = [&](gpu::Pipeline& pipeline, float value, uint32_t count) {
        gpu::Constants constants{};
        constants[4] = value;  // c1.x
        FirstLanes sink;
        pipeline.process_vertices({.topology = gpu::Topology::Points,
                                   .vertices = {.count = count},
                                   .inputs = no_vertices,
                                   .textures = no_textures,
                                   .vertex_program = *program,
                                   .vertex_constants = constants,
                                   .fragment_program = *pixel,
                                   .fragment_constants = constants},
                                  sink);
        return sink.firsts;
    };
    gpu::Pipeline pipeline;
    EXPECT_THAT(draw(pipeline, 7, 3), ElementsAre(7));
    EXPECT_THAT(draw(pipeline, 9, 2 * gpu::kLanes + 8), ElementsAre(9, 9, 9));
    EXPECT_THAT(draw(pipeline, 11, 4), ElementsAre(11));
    gpu::Pipeline other;
    EXPECT_THAT(draw(other, 13, gpu::kLanes + 3), ElementsAre(13, 13));
    EXPECT_THAT(draw(pipeline, 15, 3), ElementsAre(15));
}

TEST(Interpreter, BothHalvesReadBeforeEitherWritesWhenTheVectorHalfComputesInPlace) {
    const MicrocodeInputs in{{0, {1, 2, 3, 4}}};
    using Expected = std::array<Float4, 2> (*)(float);
    const std::pair<Slot, Expected> cases[] = {
        // The scalar half writes what the vector half reads.
        {Alu()
             .vector(VectorOp::Mul, to(1, "xy"), r(0), r(0))
             .scalar(ScalarOp::Add, to(0, "xy"), r(0, "zw")),
         [](float s) {
             return std::array{Float4{7 * s, 7 * s, 3 * s, 4 * s}, Float4{s * s, 4 * s * s, 0, 0}};
         }},
        // Both write one channel: the scalar result is the one kept.
        {Alu()
             .vector(VectorOp::Add, to(1, "xy"), r(0), r(0))
             .scalar(ScalarOp::Mul, to(1, "y"), -r(0, "zw")),
         [](float s) {
             return std::array{Float4{s, 2 * s, 3 * s, 4 * s}, Float4{2 * s, 12 * s * s, 0, 0}};
         }},
        // The vector half writes what the scalar half reads, with a modifier.
        {Alu()
             .vector(VectorOp::Mul, to(0, "zw"), -r(0, "xyxy"), r(0, "zwzw"))
             .scalar(ScalarOp::Add, to(1, "x"), r(0, "zw").abs()),
         [](float s) {
             return std::array{Float4{s, 2 * s, -3 * s * s, -8 * s * s}, Float4{7 * s, 0, 0, 0}};
         }},
    };
    for (const auto& [slot, expected] : cases) {
        on_batch_sizes(one_clause({Alu().move(to(1), c(0)), slot, Alu().move(out(0), r(0))}), in,
                       [&](const Float4& color, float scale, size_t count) {
                           EXPECT_EQ(color, expected(scale)[0]) << "batch of " << count;
                       });
        on_batch_sizes(one_clause({Alu().move(to(1), c(0)), slot, Alu().move(out(0), r(1))}), in,
                       [&](const Float4& color, float scale, size_t count) {
                           EXPECT_EQ(color, expected(scale)[1]) << "batch of " << count;
                       });
    }
}

}  // namespace
}  // namespace k17::test
