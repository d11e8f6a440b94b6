// The translation of what this GPU lacks: buffers, indexed inputs and outputs, and the geometry,
// hull and domain stages. Each test brings a target that has them.
#include <gmock/gmock.h>

#include "frontend/ir_runner.h"
#include "frontend/translated.h"
#include "frontend/translator.h"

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

const Operand kInput(RegisterType::Input, 0);

Operand Input(unsigned n) { return {RegisterType::Input, n}; }
Operand Output(unsigned n) { return {RegisterType::Output, n}; }

Program InStage(sc::Stage stage, const Builder& builder) {
    Program program = builder.Finish();
    version::kStage.set(program[1], stage);
    return program;
}

// r1 is (0, 1, 2, 3) in every test that addresses by a register.
IrRunner RunnerWithIndices(Bits systemValues = {}) {
    IrRunner runner;
    runner.Temp(1) = {0, 1, 2, 3};
    runner(RegKind::P, 0) = systemValues;
    return runner;
}

// ---- Buffers ----

struct BufferTarget : TestTarget {
    explicit BufferTarget(sc::Compiler* owner) : TestTarget(owner) {
        capabilityFlags |=
            unsigned(sc::Capability::ExtendedIl) | unsigned(sc::Capability::ExtendedOperands);
    }
    bool TargetConstantsDirect() override { return false; }
    int TargetConstantBufferRegister(sc::Compiler*) override { return 0; }
    int TargetConstantBufferLimit() override { return 1; }
    bool TargetSupportsClamp() override { return false; }
    bool TargetIlOpcodeFlag() override { return true; }
};

TEST(Translation, ServesATargetWithBuffers) {
    using enum Op;
    const auto translated = [](const Builder& b) { return Translated<BufferTarget>(b.Finish()); };
    EXPECT_THAT(translated(Vertex().Move(R(0).Saturate(), C(2))),
                ElementsAre(ConstantBufferLoad, Move, Max, Min));
    EXPECT_THAT(translated(Vertex().Move(R(0), C(2).ByAddress(0, 0))),
                ElementsAre(Move, FloatToIntFloor, IntAdd, ConstantBufferLoad, Move));
    EXPECT_THAT(translated(Pixel().Op(Opcode::Sample, R(0), {R(1).With(src::kDivideBy, 3)})),
                ElementsAre(Move, SampleBiasA));
    EXPECT_THAT(translated(Vertex().If(B(0)).Do(Opcode::Return).EndIf()), Contains(ReturnA));

    // g0[3] := g0[r1.x + 2]; the global buffer is addressed in components.
    const Token global = RegisterToken(RegisterType::Global, 0) | reg::kHasImmediate(1);
    const Token byRegister = reg::kRelative(Relative::Register);
    const Token r1 = RegisterToken(RegisterType::Temp, 1);
    const Builder copy = Vertex().Do(Opcode::Move).Raw({global, 3, global | byRegister, r1, 0, 2});
    Inspect<BufferTarget>(copy.Finish(), [](Cfg* cfg) {
        EXPECT_THAT(OpsOf(cfg), ElementsAre(ShiftLeft, IntAdd, Load, Move, Store));
        const sc::IrOperand& address = Body(cfg).back()->operand(2);
        EXPECT_EQ(address.reg->FirstDef()->classData.literal.components[address.select[0]].value,
                  12u);
    });
}

TEST(Translation, ComputesTheAddressesOfBufferReads) {
    struct StrictTarget : BufferTarget {
        using BufferTarget::BufferTarget;
        bool TargetModifierFoldAllowed(IrInstruction*, int, sc::Swizzle) override { return false; }
        int TargetIlCbRegisterB(sc::Compiler*) override { return 9; }
    };
    const Operand buffer(RegisterType::ConstantBuffer, 4), byZ = kInput.ByRegister(1, sc::kZ);
    const struct {
        Operand source;
        Op load;
        int file;
        std::uint32_t address;
    } cases[] = {
        {buffer.Immediate(7), Op::ConstantBufferLoad, 4, 7},
        {buffer.Element(byZ.Immediate(5)), Op::ConstantBufferLoad, 4, 7},
        {buffer.ByRegister(1, sc::kW).Immediate(2).Element(byZ), Op::ConstantBufferLoad, 2, 2},
        {Operand(RegisterType::This, 0).Immediate(3), Op::ConstantBufferLoad, 9, 3},
        {Operand(RegisterType::ImmediateBuffer, 0).ByRegister(1, sc::kW).Immediate(1),
         Op::ImmediateBufferLoad, 0, 4},
        {Operand(RegisterType::IndexedTemp, 1).ByRegister(1, sc::kY), Op::Load, 1, 1},
        {Operand(RegisterType::Global, 0).ByRegister(1, sc::kY).Immediate(2), Op::Load, 0, 12},
    };
    for (const auto& c : cases) {
        Inspect<StrictTarget>(Vertex().Move(R(0), c.source).Finish(), [&](Cfg* cfg) {
            IrRunner runner = RunnerWithIndices();
            runner.Run(cfg, [&](const IrInstruction& inst, const Sources& in) {
                const Bits& address = in[c.load == Op::ImmediateBufferLoad ? 1 : 2];
                const Bits read{std::uint32_t(inst.classData.fetch.fetchConstant), address[sc::kX]};
                return inst.is(c.load) ? std::optional(read) : std::nullopt;
            });
            EXPECT_THAT(runner.Temp(0), ElementsAre(c.file, c.address, 0, 0)) << &c - cases;
        });
    }
}

// ---- Indexed and cached inputs ----

// The index of stream n arrives in component n of the first system value.
struct StreamTarget : TestTarget {
    using TestTarget::TestTarget;
    sc::Swizzle TargetSamplerComponents(int stream, sc::Compiler*) override {
        return sc::Swizzle::Splat(stream % sc::kComponents);
    }
};

TEST(Translation, FetchesAnInputByStreamAndElement) {
    const Operand streamByY = kInput.ByRegister(1, sc::kY),
                  elementByZ = kInput.ByRegister(1, sc::kZ);
    const struct {
        Operand source;
        std::uint32_t element, index;
    } cases[] = {
        {Input(1).Element(Input(2)), 2, 200},
        {streamByY.Immediate(1).Element(Input(5)), 5, 300},
        // An indexed element is reached from element 0, four words at a time.
        {Input(3).Element(elementByZ.Immediate(1)), 0, 412},
        {streamByY.Element(elementByZ.Immediate(3)), 0, 220},
    };
    for (const auto& c : cases) {
        const auto run = [&](Cfg* cfg) {
            IrRunner runner = RunnerWithIndices({100, 200, 300, 400});
            runner.Run(
                cfg, [&](const IrInstruction& inst, const Sources& in) -> std::optional<Bits> {
                    if (inst.is(Op::SetIndex))
                        return runner(RegKind::P, inst.indexBase + in[1][sc::kX]);
                    if (!inst.is(Op::VertexFetch)) return {};
                    return Bits{std::uint32_t(inst.classData.fetch.fetchConstant), in[1][sc::kX]};
                });
            EXPECT_THAT(runner.Temp(0), ElementsAre(c.element, c.index, 0, 0)) << &c - cases;
        };
        Inspect<StreamTarget>(Vertex().Move(R(0), c.source).Finish(), run,
                              [](Cfg* cfg) { cfg->il.fetchConstantCount = 4; });
    }
}

TEST(Translation, LoadsACachedInputOnceAndStopsAtTheFirstEmit) {
    const Operand first = Input(1).Element(Input(2)), other = Input(0).Element(Input(2));
    Builder b = Vertex().Op(Opcode::MulAdd, R(0), {first, other, first});
    Inspect(
        b.Do(Opcode::Emit).Move(R(1), R(0)).Finish(),
        [](Cfg* cfg) {
            ASSERT_THAT(OpsOf(cfg), ElementsAre(Op::MulAdd));
            const IrInstruction* reader = Body(cfg)[0];
            EXPECT_EQ(reader->operand(1).reg, reader->operand(3).reg);
            for (auto [source, stream] : {std::pair(1, 1), {2, 0}}) {
                const IrInstruction* load = reader->operand(source).reg->FirstDef();
                EXPECT_TRUE(load->is(Op::InputLoad) && load->block->IsEntry());
                EXPECT_EQ(load->classData.slotNumber, stream);
                EXPECT_EQ(load->classData.auxWord, 2);
            }
        },
        [](Cfg* cfg) { cfg->flags.set(sc::CfgFlag::StopAtEmit); });
}

TEST(Translation, PointsIndexRegistersAtGenericInputsAndOutputs) {
    const Operand output = Output(0).ByRegister(1, sc::kW).Immediate(4).Only("xz");
    Inspect(Vertex().Move(output, kInput.ByRegister(1, sc::kZ).Immediate(3)).Finish(),
            [](Cfg* cfg) {
                std::vector<std::uint32_t> indices;
                RunnerWithIndices().Run(cfg, [&](const IrInstruction& inst, const Sources& in) {
                    if (inst.is(Op::SetIndex)) indices.push_back(in[1][sc::kX]);
                    return std::nullopt;
                });
                EXPECT_THAT(indices, ElementsAre(2 + 3, 3 + 4));
                EXPECT_TRUE(cfg->idxFlags.has(sc::IndexFlag::VertexInputsByAddress));
                EXPECT_TRUE(cfg->idxFlags.has(sc::IndexFlag::Outputs));
                const IrInstruction* write = Body(cfg).back();
                EXPECT_EQ(write->dest().kind, RegKind::ORI);
                EXPECT_EQ(MaskFromWriteMask(write->dest().mask).bits(), 0b0101u);
                EXPECT_EQ(write->operand(2).kind, RegKind::TBI);
            });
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

// ---- Other arithmetic and flow ----

TEST(Translation, ServesATargetWithOtherUnits) {
    struct OtherTarget : TestTarget {
        explicit OtherTarget(sc::Compiler* owner) : TestTarget(owner) {
            capabilityFlags |= unsigned(sc::Capability::SingleChannelScalars);
            options[sc::Option::CubeArraySlice] = true;
        }
        bool TargetFeature() override { return true; }
        bool TargetNeedsIndexMaterialise(IrInstruction* inst, sc::Block*) override {
            return inst->classData.slotNumber == 6;
        }
    };
    using enum Op;
    const auto translated = [](const Builder& b) { return Translated<OtherTarget>(b.Finish()); };
    EXPECT_THAT(translated(Vertex().Op(Opcode::Dot3, R(0), {R(1), R(2)}, 1)),
                ElementsAre(Dot3Ieee));
    EXPECT_THAT(translated(Vertex().Op(Opcode::Normalize, R(0), {R(1)}, 1)),
                ElementsAre(Move, Dot3Ieee, RsqFf, Move, Mul));
    EXPECT_THAT(translated(Vertex().Op(Opcode::Reciprocal, R(0).Only("xz"), {R(1)})),
                ElementsAre(RecipClamp, Move));
    Inspect<OtherTarget>(
        Pixel().Sampler(1, SamplerType::Cube).Op(Opcode::Sample, R(0), {R(1)}, 1).Finish(),
        [](Cfg* cfg) {
            EXPECT_EQ(Body(cfg).back()->operand(2).select, sc::Swizzle::Splat(sc::kZ));
        });

    // The driver's values 6 and 7 of sampler 6 scale x and y.
    Inspect<OtherTarget>(Pixel().Op(Opcode::Sample, R(0), {R(1)}, 6).Finish(), [](Cfg* cfg) {
        ASSERT_THAT(OpsOf(cfg), ElementsAre(Move, Mul, Move, Sample));
        const sc::IrOperand& scale = Body(cfg)[1]->operand(1);
        const auto& values = scale.reg->FirstDef()->classData.literal.components;
        EXPECT_EQ(values[scale.select[sc::kX]].value, 0x60006u);
        EXPECT_EQ(values[scale.select[sc::kY]].value, 0x60007u);
        EXPECT_EQ(Body(cfg)[3]->operand(1).reg, Body(cfg)[1]->dest().reg);
    });
}

TEST(Translation, OpensAnIfOnTheFirstSelectedComponent) {
    Inspect(Vertex().Finish(), [](Cfg* cfg) {
        const Program program = Vertex().Do(Opcode::Kill, {R(3)["zyxw"]}).Finish();
        sc::Translator translator(cfg, sc::IlReaderCreate(program, nullptr, cfg->compiler));
        ASSERT_TRUE(IlReadInstruction(translator.reader));
        const auto* outer = OpenIfBlock(translator, InstCreate(Op::IfZeroTest, cfg->compiler));
        const auto* inner = OpenIfBlock(translator, InstCreate(Op::IfZeroTest, cfg->compiler));
        EXPECT_EQ(outer->condInst->operand(1).number, 3);
        EXPECT_EQ(outer->condInst->operand(1).select, sc::Swizzle::Splat(sc::kZ));
        EXPECT_TRUE(outer->ifFlagB && !inner->ifFlagB) << "only the first is outermost";
        EXPECT_THAT(translator.ifs, ElementsAre(outer, inner));
    });
}

TEST(Translation, TurnsTheOutputsOfAChainedProgramIntoValues) {
    struct ChainingTarget : TestTarget {
        using TestTarget::TestTarget;
        void TargetLoadBuiltinLiterals(sc::IlReader* reader, sc::Compiler*) override {
            IlReaderSetNext(reader, second);
        }
        Program second = Vertex().Op(Opcode::Floor, R(0), {R(0)}).Finish();
    };
    const Program first = Vertex().Move({RegisterType::Output, 33}, C(0)).Finish();
    Inspect<ChainingTarget>(first, [](Cfg* cfg) {
        EXPECT_THAT(OpsOf(cfg), ElementsAre(Op::Move, Op::Floor));
        EXPECT_TRUE(cfg->exitBlock->empty());
        ASSERT_NE(cfg->il.exportSlots[1], nullptr);
        EXPECT_EQ(cfg->il.exportSlots[1]->operand(1).number, Body(cfg)[0]->dest().number);
    });
    Inspect<ChainingTarget>(
        first,
        [](Cfg* cfg) {
            EXPECT_THAT(OpsOf(cfg), ElementsAre(Op::Move, Op::Store, Op::Floor));
            EXPECT_TRUE(cfg->il.exportSlots[31]->is(Op::Load));
        },
        [](Cfg* cfg) { cfg->flags.set(sc::CfgFlag::ExportsThroughMemory); });
}

}  // namespace
}  // namespace k17::test::frontend
