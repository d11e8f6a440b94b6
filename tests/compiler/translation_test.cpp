// The IR and the blocks that IL translation builds, and the programs that it refuses. What the IR
// computes is the matter of the differential tests.
#include <gmock/gmock.h>

#include <random>

#include "compiler_session.h"
#include "core/ir.h"
#include "frontend/fixed_sequences.h"
#include "il_random.h"
#include "model/opcode_info.h"

namespace k17::test {
namespace {

using namespace il;
using sc::Cfg;
using sc::CompileResult;
using sc::IrInstruction;
using sc::Op;
using sc::RegKind;
using testing::Contains;
using testing::ElementsAre;
using Ops = std::vector<Op>;

Builder Vertex() { return Builder(Stage::Vertex); }
Builder Pixel() { return Builder(Stage::Pixel); }

// The instructions of the blocks between the entry and the exit.
std::vector<IrInstruction*> Body(const Cfg* cfg) {
    std::vector<IrInstruction*> insts;
    sc::ForEachInstruction(cfg, [&](IrInstruction* inst) {
        const bool marker = inst->is(Op::BlockBegin, Op::BlockEnd);
        if (!marker && !inst->block->IsEntry() && !inst->block->IsExit()) insts.push_back(inst);
    });
    return insts;
}

Ops OpsOf(const Cfg* cfg) {
    Ops ops;
    for (const IrInstruction* inst : Body(cfg)) ops.push_back(inst->op());
    return ops;
}

template <typename Target = TestTarget>
void Inspect(const Program& program, std::function<void(Cfg*)> inspect,
             std::function<void(Cfg*)> prepare = {}) {
    CompilerSession session;
    Target& target = session.UseTarget<Target>();
    bool inspected = false;
    target.beforeTranslation = prepare;
    target.afterTranslation = [&](Cfg* cfg) {
        inspected = true;
        inspect(cfg);
    };
    EXPECT_EQ(session.Compile(program), CompileResult::Ok);
    EXPECT_TRUE(inspected);
}

template <typename Target = TestTarget>
Ops Translated(const Program& program, std::function<void(Cfg*)> prepare = {}) {
    Ops ops;
    Inspect<Target>(
        program, [&](Cfg* cfg) { ops = OpsOf(cfg); }, prepare);
    return ops;
}

TEST(Translation, BuildsOnlyWhatAnOperandCannotCarry) {
    using enum Op;
    const struct {
        Operand destination;
        Operand source;
        Ops expected;
    } cases[] = {
        {R(0).Only("xz").Saturate(), -R(1)["wzyx"].Abs(), {Floor}},
        {R(0), R(1)["x0y1"], {Move, Move, Floor}},
        {R(0), R(1)["1"], {Move, Floor}},
        {R(0), R(1).Negate("x"), {Move, Move, Floor}},
        {R(0), R(1).With(src::kBias).With(src::kTimesTwo), {MulAdd, Floor}},
        {R(0), R(1).With(src::kDivideBy, 3), {RecipIeee, Mul, Move, Floor}},
        {R(0), C(5).ByAddress(0, 1), {SetIndex, Floor}},
        {R(0).Modes("0y1_").Scaled(Scale::Half), R(1), {Floor, Mul, Move, Move, Move}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Translated(Vertex().Op(Opcode::Floor, c.destination, {c.source}).Finish()),
                  c.expected);
    }
    EXPECT_THAT(Translated(Vertex().Do(Opcode::Nop).Raw({300}).Finish()), testing::IsEmpty());
    EXPECT_THAT(Translated(Vertex().Op(Opcode::FloatToInt, R(0).Only("xyw"), {R(0)}).Finish()),
                ElementsAre(FloatToInt, FloatToInt, FloatToInt, Move));
}

TEST(Translation, BuildsStructuredBlocks) {
    Builder b =
        Vertex().Do(Opcode::NoInline).Loop(I(0)).BreakIf(R(0), Relation::Less, C(5).ByLoop());
    b.EndLoop().Call(1).Call(1).EndMain().Label(1).EndSubroutine();
    Inspect(b.Finish(), [](Cfg* cfg) {
        std::string kinds;
        for (const sc::Block* block : cfg->blocks) {
            if (block->KindName() != std::string("SIMPLE")) {
                kinds += block->KindName() + std::to_string(block->loopDepth) + ' ';
            }
        }
        EXPECT_EQ(kinds,
                  "ENTRY0 LOOP_HEADER0 IF_HEADER1 BREAK1 IF_FOOTER1 LOOP_FOOTER1 POST_LOOP_FOOTER0 "
                  "CALL_BLOCK0 CALL_BLOCK0 EXIT0 SUBR_ENTRY0 SUBR_EXIT0 ");
        ASSERT_EQ(cfg->subroutines.size(), 1);
        EXPECT_EQ(cfg->subroutines[0]->callers.size(), 2);

        const IrInstruction* index = Body(cfg)[1];
        EXPECT_TRUE(index->is(Op::LoopValue) && index->block->IsLoopHeader());
        EXPECT_EQ(index->indexBase, 5);
    });
}

TEST(Translation, BuildsTextureFetchesFromTheirDeclarationsAndHeadTokens) {
    namespace field = instruction;
    using enum Op;
    const auto sample = [](Token declaration, Opcode opcode, std::vector<Operand> sources,
                           Token flags = 0) {
        Builder b = Pixel().Raw({InstructionToken(Opcode::DeclareSampler, 3) | declaration});
        return Translated(b.Op(opcode, R(0), sources, 3 | field::kControl.get(flags)).Finish());
    };
    EXPECT_THAT(sample(field::kSamplerType(SamplerType::Cube), Opcode::Sample, {R(1)}),
                ElementsAre(Move, Cube, RecipIeee, MulAdd, Move, Sample));
    EXPECT_THAT(sample(field::kSamplerScaled(1), Opcode::Sample, {R(1)}),
                ElementsAre(Move, Sample, Mul, Move));
    EXPECT_THAT(sample(0, Opcode::SampleBias, {R(1), R(2)}),
                ElementsAre(Move, Move, Move, SampleBias));
    EXPECT_THAT(sample(0, Opcode::SampleBias, {R(1), R(2)}, field::kAbsoluteLod(1)),
                Contains(SampleLod));
    EXPECT_THAT(sample(0, Opcode::SampleGradients, {R(1), R(2), R(3)}), Contains(SampleGradients));

    const Token token = InstructionToken(Opcode::SampleMultisample, 7) | field::kFirstHead(1) |
                        field::kSecondHead(1);
    const Token temp = RegisterToken(RegisterType::Temp, 0);
    const Token filters = sampling::kMagFilter(1) | sampling::kMinFilter(2);
    Inspect(Pixel().Raw({token, filters, 0x030201, temp, temp}).Finish(), [](Cfg* cfg) {
        const IrInstruction* fetch = Body(cfg).back();
        const sc::SamplerRecord& record = *fetch->classData.sampler;
        EXPECT_EQ(fetch->classData.slotNumber, 7);
        EXPECT_THAT((std::array{record.magFilter, record.minFilter, record.mipFilter}),
                    ElementsAre(0, 1, 3));
        EXPECT_THAT(record.texelOffset, ElementsAre(1, 2, 0));
    });

    CompilerSession session;
    session.input.disabledSamplers.set(3);
    session.UseTarget().afterTranslation = [](Cfg* cfg) {
        EXPECT_THAT(OpsOf(cfg), ElementsAre(Move));
    };
    EXPECT_EQ(session.Compile(Pixel().Op(Opcode::Sample, R(0), {R(1)}, 3).Finish()),
              CompileResult::Ok);
}

TEST(Translation, ClientConstantsDecideBranchesAndYieldToTheProgramsOwn) {
    const sc::ConstantVector floats[] = {{0x3f800000}, {0x40000000}, {0x40400000}};
    const std::uint32_t booleans[] = {0};
    CompilerSession session;
    session.input.floatConstants[0] = floats;
    session.input.floatCount[0] = std::size(floats);
    session.input.boolConstants[0] = booleans;
    session.input.boolCount[0] = std::size(booleans);
    session.UseTarget().afterTranslation = [](Cfg* cfg) {
        const auto x = [&](int n) {
            return VRegFind(cfg->regTable, RegKind::C, n)
                ->FirstDef()
                ->classData.literal.components[0]
                .asFloat();
        };
        EXPECT_THAT(OpsOf(cfg), ElementsAre(Op::Add));
        EXPECT_EQ(x(0), 5);
        EXPECT_EQ(x(1), 2);
        EXPECT_EQ(VRegFind(cfg->regTable, RegKind::C, 2), nullptr);
    };
    Builder b = Vertex().Define(C(0), {5, 0, 0, 0}).If(B(0)).Move(R(0), C(2)).EndIf();
    EXPECT_EQ(session.Compile(b.Op(Opcode::Add, R(0), {C(0), C(1)}).Finish()), CompileResult::Ok);
}

TEST(Translation, RefusesWhatItCannotTranslate) {
    using enum Opcode;
    using enum CompileResult;
    const Operand memory(RegisterType::Global, 0);
    const unsigned sampler32ByTexel = 32 | instruction::kControl.get(instruction::kKillByTexel(1));
    const struct {
        const char* name;
        Builder program;
        CompileResult expected;
    } cases[] = {
        {"noise", Vertex().Op(Noise, R(0), {R(0)}), BadProgram},
        {"type of another stage", Vertex().Move(R(0), {RegisterType::PrimitiveCoord, 0}),
         BadProgram},
        {"written constant", Vertex().Move(C(0), R(0)), BadProgram},
        {"written pixel input", Pixel().Move(Interpolant(0), R(0)), BadProgram},
        {"scale 7", Vertex().Move(R(0).Scaled(Scale(7)), R(0)), BadProgram},
        {"control beyond the rows", Vertex().Op(Reciprocal, R(0), {R(0)}, 4), BadProgram},
        {"relation 6", Vertex().Op(Set, R(0), {R(0), R(0)}, 6), BadProgram},
        {"bias 5", Vertex().Op(Opcode::Select, R(0), {R(0), R(0), R(0)}, 5 << 6), BadProgram},
        {"input that is a temporary", Pixel().PixelInput(R(0)), BadProgram},
        {"output that is a temporary", Vertex().Op(DeclareOutputUsage, R(0), {}, 5), BadProgram},
        {"usage 25", Pixel().Op(DeclareInputUsage, Interpolant(0), {}, 25), BadProgram},
        {"input of type 33", Pixel().PixelInput({RegisterType::Input, 0}), BadProgram},
        {"loop-indexed temporary", Vertex().Move(R(0), R(0).ByLoop()), BadProgram},
        {"load", Vertex().Move(R(0), memory), BadProgram},
        {"store", Vertex().Move(memory, R(0)), BadProgram},
        {"return inside a branch", Vertex().If(B(0)).Do(Return).EndIf(), BadProgram},
        {"unclosed IF", Vertex().If(B(0)), BadProgram},
        {"second else", Vertex().If(B(0)).Else().Else().EndIf(), BadProgram},
        {"crossed constructs", Vertex().If(B(0)).Loop(I(0)).EndIf().EndLoop(), BadProgram},
        {"absent subroutine", Vertex().Do(NoInline).Call(1), BadProgram},
        {"address-indexed input", Vertex().Move(R(0), V(0).ByAddress(0, 0)), UnsupportedIndexing},
        {"indexed temporary written", Vertex().Move(R(0).ByLoop(), R(0)), UnsupportedIndexing},
        {"integer IF", Vertex().Do(IfNonZero).EndIf(), UnsupportedOpcode},
        {"integer break", Vertex().Loop(I(0)).Do(BreakIfZero).EndLoop(), UnsupportedOpcode},
        {"while", Vertex().Do(While).EndLoop(), UnsupportedOpcode},
        {"emit", Vertex().Do(Emit), UnsupportedOpcode},
        {"declared sampler 32", Pixel().Sampler(32), BadSampler},
        {"used sampler 32", Pixel().Op(Sample, R(0), {R(0)}, 32), BadSampler},
        {"level of sampler 32", Pixel().Op(TextureLod, R(0), {R(0)}, 32), BadSampler},
        {"kill by sampler 32", Pixel().Do(Kill, {R(0)}, sampler32ByTexel), BadSampler},
        {"pixel constant 224", Pixel().Move(Colour(), C(224)), FloatConstantLimit},
        {"no position", Vertex().Move(R(0), C(0)), NoPosition},
    };
    CompilerSession session;
    for (const auto& c : cases) {
        EXPECT_EQ(session.Compile(c.program.Finish()), c.expected) << c.name;
        EXPECT_EQ(session.Compile(Vertex().Move(Position(), C(0)).Finish()), Ok)
            << "after " << c.name;
    }
}

// The sanitizers judge this one, and the test's time limit.
TEST(Translation, SurvivesMutatedStreams) {
    const char* setting = std::getenv("K17_SEED_COUNT");
    const unsigned count = setting ? std::atoi(setting) : 600;
    CompilerSession session;
    unsigned compiled = 0;
    for (unsigned seed = 0; seed < count; ++seed) {
        std::mt19937 random(seed);
        Program program = RandomProgram(seed);
        for (unsigned edits = 1 + random() % 3; edits > 0; --edits) {
            Token& token = program[1 + random() % (program.size() - 1)];
            switch (random() % 4) {
            case 0:
                token ^= 1u << random() % 32;
                break;
            case 1:
                instruction::kOpcode.set(token, random() % 136);
                break;
            case 2:
                reg::kType.set(token, random());
                break;
            default:
                std::swap(token, program[random() % program.size()]);
            }
        }
        compiled += session.Compile(program) == CompileResult::Ok;
    }
    EXPECT_GT(compiled, count / 20);
    EXPECT_LT(compiled, count);
}

// ---- Paths for other GPUs ----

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
    int TargetStageCbRegister(sc::Compiler*) override { return 0; }
    int TargetStageSelectA(sc::Compiler*) override { return 0; }
    int TargetStage4SelectB(sc::Compiler*) override { return 1; }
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

    // Element 1 of the stream that r1.x picks among six.
    const Token input = RegisterToken(RegisterType::Input, 0) | reg::kSecondDimension(1);
    const Builder fetch = Vertex().Do(Opcode::Move).Raw({r1, input | byRegister, r1, 0, 1});
    EXPECT_THAT(
        Translated<BufferTarget>(fetch.Finish(), [](Cfg* cfg) { cfg->il.fetchConstantCount = 4; }),
        ElementsAre(Move, Move, Move, Move, Move, Move, GatherBlock, GatherBlock, SetIndex, Move,
                    VertexFetch, Move));
}

TEST(Translation, KeepsAHullProgramsPatchInLocalMemory) {
    const Operand constant(RegisterType::PatchConstant, 5);
    Program program =
        Vertex()
            .Op(Opcode::Add, Operand(RegisterType::Output, 2).Only("xyw"), {constant, constant})
            .Finish();
    version::kStage.set(program[1], sc::Stage::Hull);
    const auto count = [](const Ops& ops, Op op) { return std::ranges::count(ops, op); };
    const Ops ops = Translated<BufferTarget>(program, [](Cfg* cfg) {
        cfg->il.patch.stage4Layout = sc::HullPhase::Fork;
        cfg->il.patch.stage4RangeA = {2, 2, sc::kX};
    });
    EXPECT_EQ(count(ops, Op::ConstantBufferLoad), 2) << "the bases are computed once";
    EXPECT_EQ(count(ops, Op::LocalRead), 8);
    EXPECT_EQ(count(ops, Op::LocalStorePair), 1);
    EXPECT_EQ(count(ops, Op::LocalStore), 1);
    EXPECT_EQ(ops.back(), Op::ResourceCounterC);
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

// Runs the x component of straight-line integer code, and answers the last instruction's source 3.
std::uint32_t RunDivision(Cfg* cfg, std::map<const sc::VReg*, std::uint32_t> registers) {
    std::uint32_t sources[4] = {};
    for (const IrInstruction* inst : Body(cfg)) {
        if (!inst->dest().mask.writes(sc::kX)) continue;
        for (int i = 1; i <= inst->srcCount; ++i) {
            const sc::IrOperand& source = inst->operand(i);
            sources[i] = source.reg->IsConstant()
                             ? source.reg->FirstDef()
                                   ->classData.literal.components[source.select[sc::kX]]
                                   .value
                             : registers[source.reg];
        }
        std::uint32_t& result = registers[inst->dest().reg];
        if (inst->is(Op::UnaryI)) {
            result = sources[1] ? ~0u / sources[1] : ~0u;
        } else {
            inst->info->EvaluateConstant(&result, sources, cfg->compiler);
        }
    }
    return sources[3];
}

TEST(FixedSequences, DivideUnsigned) {
    for (bool quotient : {true, false}) {
        Inspect(Vertex().Finish(), [&](Cfg* cfg) {
            sc::VReg* n = GetVReg(cfg->regTable, RegKind::R, 0);
            sc::VReg* d = GetVReg(cfg->regTable, RegKind::R, 1);
            const sc::Swizzle plain = sc::Swizzle::Identity();
            EmitUnsignedDivide(cfg, n, {}, n, plain, d, plain, quotient, cfg->entryBlock->succs[0]);
            for (auto [a, b] :
                 {std::pair(7u, 2u), {100, 10}, {5, 9}, {0xfffffff0, 7}, {123456789, 1000}}) {
                EXPECT_EQ(RunDivision(cfg, {{n, a}, {d, b}}), quotient ? a / b : a % b)
                    << a << ", " << b;
            }
            EXPECT_EQ(RunDivision(cfg, {{n, 5}, {d, 0}}), ~0u);
        });
    }
}

TEST(FixedSequences, LowerGradientsToALevelOfDetail) {
    using enum Op;
    Inspect(Pixel().Op(Opcode::SampleGradients, R(0), {R(1), R(2), R(3)}, 4).Finish(),
            [](Cfg* cfg) {
                const IrInstruction* lowered = LowerGradientSample(cfg, Body(cfg).back());
                EXPECT_EQ(lowered, Body(cfg).back());
                EXPECT_EQ(lowered->classData.slotNumber, 4);
                // A resource of unknown dimension counts as one-dimensional, so no squares are
                // summed.
                const Ops ops = OpsOf(cfg);
                EXPECT_THAT(
                    Ops(ops.end() - 8, ops.end()),
                    ElementsAre(MulIeee, MulIeee, MulIeee, MulIeee, Max, LogIeee, Move, FetchC));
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

}  // namespace
}  // namespace k17::test
