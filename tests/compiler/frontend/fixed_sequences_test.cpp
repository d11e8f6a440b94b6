// The fixed sequences of the front end, judged by what they compute.
#include "frontend/fixed_sequences.h"

#include <gmock/gmock.h>

#include <cmath>

#include "frontend/code_maps.h"
#include "frontend/ir_runner.h"
#include "frontend/translated.h"

namespace k17::test::frontend {
namespace {

using namespace il;
using sc::Cfg;
using sc::IrInstruction;
using sc::Op;
using sc::RegKind;
using testing::Contains;
using testing::ElementsAre;
using Sources = IrRunner::Sources;

constexpr sc::Reg kR0(RegKind::R, 0), kR1(RegKind::R, 1);

Bits BitsOf(Vec4 value) { return std::bit_cast<Bits>(value); }
Vec4 FloatsOf(Bits value) { return std::bit_cast<Vec4>(value); }
sc::Block* FirstBlock(const Cfg* cfg) { return cfg->entryBlock->succs[0]; }

TEST(FixedSequences, DivideUnsigned) {
    for (bool quotient : {true, false}) {
        Inspect(Vertex().Finish(), [&](Cfg* cfg) {
            const sc::Swizzle x = sc::Swizzle::Splat(sc::kX), y = sc::Swizzle::Splat(sc::kY);
            sc::VReg* operands = Lookup(cfg, kR1);
            EmitUnsignedDivide(cfg, Lookup(cfg, kR0), {}, operands, x, operands, y, quotient,
                               FirstBlock(cfg));
            // The last instruction would fold its first two sources; its third is the sequence's.
            const sc::IrOperand& outcome = Body(cfg).back()->operand(3);
            const auto divide = [&](std::uint32_t a, std::uint32_t b) {
                IrRunner runner;
                runner.Temp(1) = {a, b};
                runner.Run(cfg, [&](const IrInstruction& inst, const Sources&) {
                    const std::uint32_t inverse = b ? ~0u / b : ~0u;
                    return inst.is(Op::UnaryI) ? std::optional(Bits{inverse}) : std::nullopt;
                });
                return runner.Temp(outcome.number)[sc::kX];
            };
            for (auto [a, b] :
                 {std::pair(7u, 2u), {100, 10}, {5, 9}, {0xfffffff0, 7}, {123456789, 1000}}) {
                EXPECT_EQ(divide(a, b), quotient ? a / b : a % b) << a << ", " << b;
            }
            EXPECT_EQ(divide(5, 0), ~0u);
        });
    }
}

// What Op::Cube answers on a target with cube gradients: t, s, twice the major coordinate, and the
// face as an integer, +x, +y and +z first.
Bits CubeFace(Vec4 direction) {
    const auto [x, y, z, unused] = direction;
    const float major = std::max({std::abs(x), std::abs(y), std::abs(z)});
    const auto face = [](float t, float s, float along, std::uint32_t axis) {
        Bits result = BitsOf({t, s, 2 * along});
        result[sc::kW] = along < 0 ? axis + 3 : axis;
        return result;
    };
    if (major == std::abs(x)) return face(-y, x < 0 ? z : -z, x, 0);
    if (major == std::abs(y)) return face(y < 0 ? -z : z, x, y, 1);
    return face(-y, z < 0 ? -x : x, z, 2);
}

TEST(FixedSequences, TakeGradientsIntoTheCubeFace) {
    CompilerSession session;
    TestTarget& target = session.UseTarget();
    target.options[sc::Option::CubeGradients] = true;
    int faces = 0;
    target.afterTranslation = [&](Cfg* cfg) {
        EmitCubeCoordinates(cfg, Opcode::ResourceSampleGradients, kR0, {&kR1, 1}, FirstBlock(cfg));
        const Vec4 gradient{0.5f, -0.25f, 1};
        const auto run = [&](Vec4 direction, float steps) {
            for (int c = 0; c < 3; ++c) direction[c] += steps * gradient[c];
            IrRunner runner;
            runner.Temp(0) = BitsOf(direction);
            runner.Temp(1) = BitsOf(gradient);
            runner.Run(cfg, [&](const IrInstruction& inst, const Sources&) {
                return inst.is(Op::Cube) ? std::optional(CubeFace(direction)) : std::nullopt;
            });
            return std::pair(FloatsOf(runner.Temp(0)), FloatsOf(runner.Temp(1)));
        };
        // The gradient has to agree with how the face coordinates really change along it.
        constexpr float kStep = 1.0f / 64;
        for (; faces < 6; ++faces) {
            Vec4 direction{0.75f, -1, 0.5f};
            direction[faces % 3] = faces < 3 ? 2 : -2;
            const Vec4 before = run(direction, -kStep).first, after = run(direction, kStep).first;
            for (int c : {sc::kX, sc::kY}) {
                EXPECT_NEAR(run(direction, 0).second[c], (after[c] - before[c]) / (2 * kStep), 1e-3)
                    << "face " << faces;
            }
        }
    };
    EXPECT_EQ(session.Compile(Pixel().Finish()), sc::CompileResult::Ok);
    EXPECT_EQ(faces, 6);
}

TEST(FixedSequences, LowerGradientsToALevelOfDetail) {
    // In a texture of 64 by 32 by 16, the first gradient spans (3, 4, 12) texels and the second 2.
    const std::pair<sc::Dimension, float> cases[] = {
        {sc::Dimension::Unknown, 3}, {sc::Dimension::D2, 5}, {sc::Dimension::D3, 13}};
    const Program program = Pixel().Op(Opcode::SampleGradients, R(0), {R(1), R(2), R(3)}).Finish();
    for (const auto& c : cases) {
        Inspect(program, [&](Cfg* cfg) {
            sc::ResourceInfo resource{.dimension = c.first};
            cfg->extraTable = &resource;
            cfg->extraTableSize = 1;
            const IrInstruction* lowered = LowerGradientSample(cfg, Body(cfg).back());
            EXPECT_TRUE(lowered->is(Op::FetchC));

            IrRunner runner;
            runner.Temp(1) = BitsOf({0.25f, 0.5f, 0.75f});
            runner.Temp(2) = BitsOf({3.0f / 64, 4.0f / 32, -12.0f / 16});
            runner.Temp(3) = BitsOf({2.0f / 64});
            runner.Run(cfg,
                       [&](const IrInstruction& inst, const Sources& in) -> std::optional<Bits> {
                           if (inst.is(Op::FetchH)) return Bits{64, 32, 16, 1};
                           return &inst == lowered ? std::optional(in[1]) : std::nullopt;
                       });
            EXPECT_THAT(
                FloatsOf(runner.Temp(0)),
                ElementsAre(0.25f, 0.5f, 0.75f, testing::FloatNear(std::log2(c.second), 1e-5f)));
        });
    }
}

TEST(FixedSequences, AReadBeyondTheLastSliceGivesZero) {
    Inspect(Vertex().Finish(), [](Cfg* cfg) {
        EmitRangeCheckedResult(cfg, kR0, kR1, 3, FirstBlock(cfg));
        const auto read = [&](std::uint32_t slice, std::uint32_t slices) {
            IrRunner runner;
            runner.Temp(0).fill(7);
            runner.Temp(1)[sc::kZ] = slice;
            runner.Run(cfg, [&](const IrInstruction& inst, const Sources&) {
                return inst.is(Op::FetchH) ? std::optional(Bits{8, 8, slices}) : std::nullopt;
            });
            return runner.Temp(0)[sc::kW];
        };
        EXPECT_EQ(read(3, 4), 7u);
        EXPECT_EQ(read(4, 4), 0u);
        EXPECT_EQ(read(0, 0), 7u) << "what is no array has one slice";
    });
}

TEST(FixedSequences, ResourceAndThreadHelpersTieInTheirRegisters) {
    using enum Op;
    struct ThreadTarget : TestTarget {
        using TestTarget::TestTarget;
        int TargetInputSlotIndex(sc::Swizzle*, RegKind, sc::Compiler*) override { return 1; }
        int TargetAlignWidth(sc::Compiler*) override { return 64; }
        int TargetAllocConstant(RegKind, int, int, bool, sc::Compiler*) override { return 0; }
    };
    Inspect<ThreadTarget>(Vertex().Finish(), [](Cfg* cfg) {
        sc::Block* block = cfg->entryBlock->succs[0];
        const sc::Reg a(RegKind::R, 0), b(RegKind::R, 1);
        EmitRangeCheckedResult(cfg, a, b, 200, block);
        EXPECT_THAT(OpsOf(cfg), ElementsAre(ResourceQueryB, IntCndE, UintSetGe, IntCndE));
        EmitArraySliceClamp(cfg, a, 1, 2, block);
        EmitTargetIndexedRead(a, b, false, 3, block, cfg);
        EXPECT_THAT(OpsOf(cfg), Contains(BufferLoad).Times(4));

        IrInstruction* move = nullptr;
        const IrInstruction* load = EmitThreadAddress(cfg, cfg->compiler, &move);
        EXPECT_EQ(move->operand(1).reg, load->dest().reg);
        cfg->il.localMemory = {.size = 1, .rows = 33};
        const IrInstruction* sync = BuildSyncInstruction(a, move, cfg, cfg->compiler);
        EXPECT_EQ(sync->operand(1).select[sc::kY], sc::kX) << "33 rows of 64 exceed the memory";
        EXPECT_EQ(move->operand(1).kind, RegKind::SR);

        sc::ResourceInfo resource;
        cfg->extraTable = &resource;
        cfg->extraTableSize = 1;
        EmitResourceCounterBase(0, cfg, cfg->compiler);
        EXPECT_EQ(cfg->entryBlock->endInst->Prev()->operand(2).reg, resource.constant->dest().reg);
    });
}

TEST(TranslationHelpers, PairsTradeTheirDestinations) {
    Builder b = Vertex().Move(R(0).Only("xy"), C(0)).Move(R(1), C(1)).Move(R(2), C(2));
    Inspect(b.Finish(), [](Cfg* cfg) {
        sc::PtrArray<IrInstruction*> insts(cfg->compiler->passArena());
        for (IrInstruction* inst : Body(cfg)) insts.push_back(inst);
        SwapDestinationPairs(&insts);
        EXPECT_THAT(Lookup(cfg, kR0)->defs, ElementsAre(insts[1]));
        EXPECT_THAT(Lookup(cfg, kR1)->defs, ElementsAre(insts[0]));
        EXPECT_EQ(insts[1]->dest().mask, insts[0]->dest().mask);
        EXPECT_EQ(insts[2]->dest().number, 2);
    });
}

TEST(TranslationHelpers, TheRecorderKeepsTheFirstTwoValues) {
    sc::DistinctValues recorder;
    std::vector<bool> answers;
    for (int value : {5, 5, 7, 9}) answers.push_back(NoteDistinctValue(&recorder, value));
    EXPECT_THAT(answers, ElementsAre(false, false, true, true));
    EXPECT_THAT(recorder, testing::FieldsAre(5, 7));
}

}  // namespace
}  // namespace k17::test::frontend
