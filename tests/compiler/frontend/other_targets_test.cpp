// The translation of what this GPU lacks: buffers, indexed inputs and outputs, and other units.
// Each test brings a target that has them; the stages it lacks have a file of their own.
#include <gmock/gmock.h>

#include "frontend/other_targets.h"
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

// ---- Buffers ----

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
