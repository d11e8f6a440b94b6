// The translation of the stages that this GPU lacks: geometry programs, which export their outputs
// as they go, and hull and domain programs, which read and write patches in local memory.
#include <gmock/gmock.h>

#include "frontend/ir_emitter.h"
#include "frontend/other_targets.h"

namespace k17::test::frontend {
namespace {

using namespace il;
using sc::Cfg;
using sc::IrInstruction;
using sc::Op;
using sc::RegKind;
using testing::ElementsAre;
using Sources = IrRunner::Sources;

Program InStage(sc::Stage stage, const Builder& builder) {
    Program program = builder.Finish();
    version::kStage.set(program[1], stage);
    return program;
}

// ---- Geometry programs ----

TEST(Translation, AGeometryProgramExportsEachOutputAsItIsWritten) {
    Builder b = Vertex().Move(Output(3).Only("yw").Scaled(Scale::Times2), R(2));
    b.Move(Output(0).ByRegister(1, sc::kZ).Immediate(4), R(1));
    const auto run = [](Cfg* cfg) {
        std::vector<std::tuple<int, unsigned, std::uint32_t, std::uint32_t>> exports;
        IrRunner runner = RunnerWithIndices();
        runner.Temp(2).fill(std::bit_cast<std::uint32_t>(1.5f));
        runner.Run(cfg, [&](const IrInstruction& inst, const Sources& in) {
            if (inst.is(Op::ExportPrevious)) {
                exports.emplace_back(inst.classData.decl.index,
                                     MaskFromWriteMask(inst.dest().mask).bits(), in[1][sc::kW],
                                     in[2][sc::kX]);
            }
            return std::nullopt;
        });
        using testing::FieldsAre;
        EXPECT_THAT(exports,
                    ElementsAre(FieldsAre(3, 0b1010, std::bit_cast<std::uint32_t>(3.0f), 0),
                                FieldsAre(0, 0b1111, 3, 2 + 4)));
    };
    struct GeometryTarget : TestTarget {
        explicit GeometryTarget(sc::Compiler* owner) : TestTarget(owner) {
            owner->holder->TargetHolderSetupVertex();
            ilRegisterTypes = owner->holder->stage0Target->ilRegisterTypes;
            owner->holder->stage2Target = this;
        }
    };
    Inspect<GeometryTarget>(InStage(sc::Stage::Geometry, b), run);
}

TEST(Translation, HoldsOutputsBackUntilTheirVertexIsEmitted) {
    struct EmittingTarget : TestTarget {
        using TestTarget::TestTarget;
        void TargetBeginCompile(sc::Compiler* owner) override {
            TestTarget::TargetBeginCompile(owner);
            ilTranslation[unsigned(Opcode::Emit)].irOpcode = Op::ResourceReturn;
            owner->cfg->flags.set(sc::CfgFlag::EmitEndsBlock);
        }
        // Such a target places the copies; this one puts each list at the end of the program.
        void TargetTranslationEndHook(sc::Compiler* owner) override {
            for (sc::InstList* copies : owner->cfg->il.emitCopies) {
                AppendInstList(owner->cfg, copies, owner->cfg->exitBlock->preds[0]);
            }
        }
    };
    Builder b = Vertex().Loop(I(0)).Move(Output(0), R(0)).Do(Opcode::Emit).EndLoop();
    b.If(B(0)).Op(Opcode::Floor, Output(1), {R(0)}).Do(Opcode::Emit).EndIf();
    Inspect<EmittingTarget>(b.Finish(), [](Cfg* cfg) {
        using enum sc::CfgFlag;
        EXPECT_TRUE(cfg->has(EmitInLoop) && cfg->has(EmitInIf) && !cfg->has(FirstEmitInLoop));
        EXPECT_EQ(cfg->il.emitCopies.size(), 2);
        const std::vector<IrInstruction*> body = Body(cfg);
        const IrInstruction* computed = body.back()->operand(1).reg->FirstDef();
        EXPECT_TRUE(computed->is(Op::Floor));
        EXPECT_TRUE(computed->Next()->is(Op::ResourceReturn));
        EXPECT_TRUE(computed->Next()->Next()->is(Op::BlockEnd));
    });
}

// ---- Hull and domain programs ----

// Describes local memory in its constant buffer, for a group of 8 patches:
//   hull:   input control points of 48 bytes;
//   domain: control points of 32 bytes, 128 to a patch from 2000; 96 bytes of constants from 4000.
struct PatchTarget : BufferTarget {
    static constexpr Bits kLayout[] = {{0, 48, 8, 0}, {32}, {128, 2000, 96, 4000}};

    using BufferTarget::BufferTarget;
    int TargetStageCbRegister(sc::Compiler*) override { return 0; }
    int TargetStage4ValueA(sc::Compiler*) override { return 0; }
    int TargetStageSelectA(sc::Compiler*) override { return sc::kY; }
    int TargetStage4ValueB(sc::Compiler*) override { return 0; }
    int TargetStage4SelectB(sc::Compiler*) override { return sc::kZ; }
    int TargetCbIndexValueA(sc::Compiler*) override { return 1; }
    int TargetCbIndexValueB(sc::Compiler*) override { return sc::kX; }
    int TargetStage5ValueA(sc::Compiler*) override { return 2; }
    int TargetStage5ValueB(sc::Compiler*) override { return sc::kX; }
    int TargetStage5ValueC(sc::Compiler*) override { return 2; }
    int TargetStage5ValueD(sc::Compiler*) override { return sc::kY; }
    int TargetStage5ValueE(sc::Compiler*) override { return 2; }
    int TargetStage5ValueF(sc::Compiler*) override { return sc::kZ; }
    int TargetStage5ValueG(sc::Compiler*) override { return 2; }
    int TargetStage5ValueH(sc::Compiler*) override { return sc::kW; }
};

// The program runs for control point 3 of patch 5, a triangle with 3 input control points, 4 output
// control points of 2 registers, and 6 constants, of which 2 to 4 and 5 hold factors.
constexpr std::uint32_t kPatch = 5, kControlPoint = 3, kFactorBuffer = 1000;
constexpr std::uint32_t kHullInputs = kPatch * 3 * 48;
constexpr std::uint32_t kHullOutputs = 8 * 3 * 48 + kPatch * 4 * 32;
constexpr std::uint32_t kHullConstants = 8 * (3 * 48 + 4 * 32) + kPatch * 6 * 16;
constexpr std::uint32_t kHullFactors = kFactorBuffer + kPatch * (3 + 1) * 4;

using Memory = std::map<std::uint32_t, std::uint32_t>;

struct PatchRun {
    Bits r0;  // A word that was never written reads as its address.
    Memory local;
    Memory factors;
};

PatchRun RunPatch(sc::Stage stage, sc::HullPhase phase, const Builder& program) {
    PatchRun run{};
    const auto device = [&](const IrInstruction& inst, const Sources& in) -> std::optional<Bits> {
        const std::uint32_t address = in[1][sc::kX];
        if (inst.is(Op::ConstantBufferLoad)) return PatchTarget::kLayout[in[2][sc::kX]];
        if (inst.is(Op::LocalRead)) return in[1];
        if (inst.is(Op::LocalStore, Op::LocalStorePair)) run.local[address] = in[2][sc::kX];
        if (inst.is(Op::LocalStorePair))
            run.local[address + 4 * inst.classData.auxWord] = in[3][sc::kX];
        if (inst.is(Op::ResourceCounterC)) run.factors[address] = in[1][sc::kY];
        return {};
    };
    Inspect<PatchTarget>(
        InStage(stage, program),
        [&](Cfg* cfg) {
            IrRunner runner = RunnerWithIndices({kControlPoint, kPatch, kPatch, kFactorBuffer});
            runner.Run(cfg, device);
            run.r0 = runner.Temp(0);
        },
        [&](Cfg* cfg) {
            cfg->il.patch = {.inputControlPoints = 3,
                             .outputControlPoints = 4,
                             .stage4Stride = 2,
                             .patchConstants = 6,
                             .stage4Domain = sc::PatchDomain::Triangle,
                             .stage4Layout = phase,
                             .inputsAreArrays = true,
                             .stage4RangeA = {2, 4, sc::kY},
                             .stage4RangeB = {5, 5, sc::kW}};
        });
    return run;
}

TEST(Translation, ReadsAPatchFromLocalMemory) {
    using sc::Stage::Hull, sc::Stage::Domain;
    const Operand constant(RegisterType::PatchConstant, 5);
    const Operand input(RegisterType::InputControlPoint, 2),
        output(RegisterType::OutputControlPoint, 3);
    const struct {
        sc::Stage stage;
        Operand source;
        std::uint32_t address;
    } cases[] = {
        {Hull, input.Element(Input(1)), kHullInputs + 2 * 48 + 16},
        {Hull, Input(1).Element(Input(2)), kHullInputs + 48 + 2 * 16},
        {Hull, input.ByRegister(1, sc::kY).Element(kInput.ByRegister(1, sc::kY).Immediate(1)),
         kHullInputs + 48 + 2 * 16},
        {Hull, output.Element(Input(1)), kHullOutputs + 3 * 32 + 16},
        {Hull, constant, kHullConstants + 5 * 16},
        {Hull, constant.ByRegister(1, sc::kW), kHullConstants + 3 * 16},
        {Domain, input.ByRegister(1, sc::kZ).Immediate(1).Element(Input(1)),
         2000 + kPatch * 128 + 3 * 32 + 16},
        {Domain, constant, 4000 + kPatch * 96 + 5 * 16},
    };
    for (const auto& [stage, source, at] : cases) {
        EXPECT_THAT(RunPatch(stage, sc::HullPhase::Fork, Vertex().Move(R(0), source)).r0,
                    ElementsAre(at, at + 4, at + 8, at + 12));
    }
}

TEST(Translation, WritesAHullProgramsOutputsAndFactors) {
    Builder b = Vertex().Move(Output(1).Only("xyw"), R(1));
    const std::uint32_t point = kHullOutputs + kControlPoint * 32 + 16;
    EXPECT_EQ(RunPatch(sc::Stage::Hull, sc::HullPhase::ControlPoints, b).local,
              (Memory{{point, 0}, {point + 4, 1}, {point + 12, 3}}));

    b = Vertex().Move(Output(0).Only("z"), R(1));
    b.Move(Output(0).ByRegister(1, sc::kY).Immediate(2).Only("y"), R(1))
        .Move(Output(5).Only("w"), R(1));
    const PatchRun run = RunPatch(sc::Stage::Hull, sc::HullPhase::Fork, b);
    EXPECT_EQ(run.local, (Memory{{kHullConstants + 8, 2},
                                 {kHullConstants + 3 * 16 + 4, 1},
                                 {kHullConstants + 5 * 16 + 12, 3}}));
    // The second edge, and the inside behind the three edges.
    EXPECT_EQ(run.factors, (Memory{{kHullFactors + 4, 1}, {kHullFactors + 3 * 4, 3}}));
}

}  // namespace
}  // namespace k17::test::frontend
