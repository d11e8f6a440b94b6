// The stage's fixed pieces and the lowering of exports, on this GPU and on targets that place their
// exports otherwise.
#include <gmock/gmock.h>

#include <vector>

#include "compiler_session.h"
#include "core/pipeline.h"
#include "core_fixture.h"
#include "differential.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

using il::Builder;
using il::Opcode;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// The components that each writer of an export register writes, in list order.
std::vector<unsigned> WritesOf(Cfg* cfg, RegKind kind) {
    std::vector<unsigned> writes;
    ForEachInstruction(cfg, [&](const IrInstruction* inst) {
        if (inst->has(InstFlag::ExportDest) && inst->dest().kind == kind) {
            writes.push_back(MaskFromWriteMask(inst->dest().mask).bits());
        }
    });
    return writes;
}

template <typename Target = test::TestTarget>
void Inspect(const Builder& program, std::function<void(Cfg*)> inspect,
             std::map<Option, bool> options = {}) {
    test::CompilerSession session;
    Target& target = session.UseTarget<Target>();
    bool inspected = false;
    target.options = options;
    target.options[Option::InstructionPacking] = false;
    target.beforeScheduling = [&](Cfg* cfg) {
        inspect(cfg);
        inspected = true;
    };
    EXPECT_EQ(session.Compile(program.Finish()), CompileResult::Ok);
    EXPECT_TRUE(inspected);
}

Builder Pixel() { return Builder(il::Stage::Pixel).PixelInput(il::Interpolant(0)); }
Builder Vertex() { return Builder(il::Stage::Vertex).Stream(il::V(0), 0); }

TEST(Epilogue, MissingOutputsGetTheirDefaults) {
    Inspect(Pixel(), [](Cfg* cfg) {
        EXPECT_THAT(WritesOf(cfg, RegKind::EC), ElementsAre(0b1111));
        EXPECT_TRUE(OperandIsConstantEqual(cfg->ecExport, 1, 0.0f));
    });
    Inspect(Vertex().Move(il::Position().Only("xyz"), il::V(0)), [](Cfg* cfg) {
        EXPECT_THAT(WritesOf(cfg, RegKind::EP), UnorderedElementsAre(0b0111, 0b1000));
        ForEachInstruction(cfg, [](const IrInstruction* inst) {
            if (inst->dest().kind == RegKind::EP && DestWritesW(inst)) {
                EXPECT_TRUE(OperandIsConstantEqual(inst, 1, 1.0f));
            }
        });
    });
}

TEST(Epilogue, ProducerWritesTheExportUnlessItsValueIsReadAgain) {
    Builder program = Pixel().Op(Opcode::Add, il::R(0), {il::Interpolant(0), il::C(0)});
    program.Move(il::Colour(), il::R(0));
    const auto addExports = [](bool expected) {
        return [expected](Cfg* cfg) {
            int adds = 0;
            ForEachInstruction(cfg, [&](const IrInstruction* inst) {
                if (!inst->is(Op::Add)) return;
                ++adds;
                EXPECT_EQ(inst->has(InstFlag::ExportDest), expected);
            });
            EXPECT_EQ(adds, 1);
        };
    };
    Inspect(program, addExports(true));
    Inspect(program.Move(il::Colour(1), il::R(0)), addExports(false));
}

// Both additions run before the IF: if each wrote the export itself, the second would always win.
TEST(Epilogue, ValuesChosenByAnIfAreExportedInsideIt) {
    Builder b = Pixel();
    b.Op(Opcode::Add, il::R(0), {il::Interpolant(0), il::C(0)});
    b.Op(Opcode::Add, il::R(1), {il::Interpolant(0), il::C(1)});
    b.If(il::Interpolant(0)["x"], il::Relation::Less, il::Interpolant(0)["y"]);
    b.Move(il::Colour(), il::R(0)).Else().Move(il::Colour(), il::R(1)).EndIf();
    test::CompilerSession session;
    for (int seed = 0; seed < 4; ++seed) {
        const test::Comparison comparison = test::CompareWithEvaluator(session, b.Finish(), seed);
        EXPECT_EQ(comparison.fault, "") << seed;
        EXPECT_GT(comparison.compared, 0) << seed;
    }
}

TEST(Epilogue, ExportsAreSplitAsTheOptionsAsk) {
    const struct {
        Option option;
        const char* written;
        std::vector<unsigned> writes;
    } cases[] = {
        {Option::SplitAlphaExports, "xyw", {0b0011, 0b1000}},
        {Option::SplitAlphaExports, "xyz", {0b0111}},
        {Option::SplitExportsPerComponent, "xyw", {0b0001, 0b0010, 0b1000}},
    };
    for (const auto& c : cases) {
        Inspect(Pixel().Move(il::Colour().Only(c.written), il::Interpolant(0)),
                [&](Cfg* cfg) { EXPECT_EQ(WritesOf(cfg, RegKind::EC), c.writes) << c.written; },
                {{c.option, true}});
    }
}

TEST(Epilogue, SplitEndCountsPositionExportsApart) {
    struct SplitEnd : test::TestTarget {
        using TestTarget::TestTarget;
        bool TargetCfgFinalizeFlag() override { return true; }
    };
    Builder b = Vertex().Move(il::Position(), il::V(0)).Move(il::Interpolant(0), il::V(0));
    Inspect<SplitEnd>(b.Move({il::RegisterType::PointSize, 0}, il::V(0)), [](Cfg* cfg) {
        EXPECT_EQ(cfg->finalInst2->classData.auxWord, 1);
        EXPECT_EQ(cfg->finalInst->classData.auxWord, 0);
        EXPECT_EQ(InstUseCount(cfg->finalInst2, cfg), 2);
        EXPECT_EQ(cfg->finalInst2->Next(), cfg->finalInst);
    });
}

il::Operand TexCoord(unsigned n) { return {il::RegisterType::TexCoord, n}; }

// The loop overwrites the outputs 1 and 2 of 0 to 3.
Builder IndexedOutputs() {
    Builder b = Vertex().Move(il::Position(), il::V(0)).DefineLoop(il::I(2), 2, 1, 1);
    b.Do(Opcode::DeclareInputRange, {TexCoord(0), TexCoord(3)});
    for (unsigned n = 0; n <= 3; ++n) b.Move(TexCoord(n), il::C(n));
    b.Loop(il::I(2)).Op(Opcode::Add, TexCoord(0).ByLoop(), {il::V(0), il::C(4).ByLoop()});
    return b.EndLoop();
}

TEST(Epilogue, IndexedInputsAndOutputsReachTheirRegisters) {
    const auto oneRound = [] { return Vertex().DefineLoop(il::I(3), 1, 1, 1); };
    Builder inputs = oneRound().Stream(il::V(1), 1).Loop(il::I(3));
    inputs.Move(il::Position(), il::V(0).ByLoop()).EndLoop();

    // One of the two writes of output 1 takes long to compute, and either may come last.
    const auto racing = [&](bool indexedFirst) {
        Builder b = IndexedOutputs().DefineLoop(il::I(3), 1, 1, 1).Loop(il::I(3));
        b.Op(Opcode::Dot4, il::R(0), {il::V(0), il::C(8)});
        b.Op(Opcode::Mul, il::R(0), {il::R(0), il::C(9)});
        const il::Operand indexed = TexCoord(0).ByLoop(), direct = TexCoord(1);
        b.Op(Opcode::Add, indexedFirst ? indexed : direct, {il::R(0), il::C(10)});
        return b.Move(indexedFirst ? direct : indexed, il::C(11)).EndLoop();
    };

    test::CompilerSession session;
    const int perOutput =
        test::CompareWithEvaluator(session, IndexedOutputs().Finish(), 1).compared / 5;
    for (const auto& [program, outputs] :
         {std::pair{inputs, 1}, {IndexedOutputs(), 5}, {racing(true), 5}, {racing(false), 5}}) {
        const test::Comparison comparison =
            test::CompareWithEvaluator(session, program.Finish(), 1);
        EXPECT_EQ(comparison.fault, "") << test::DescribeFailure(session, program.Finish(), 1);
        EXPECT_EQ(comparison.compared, outputs * perOutput);
    }
    EXPECT_GT(perOutput, 0);
}

TEST(Epilogue, IndexedReadsStepOverUndeclaredInputs) {
    Builder vertex = Vertex().Stream(il::V(2), 2).DefineLoop(il::I(3), 1, 2, 1).Loop(il::I(3));
    vertex.Move(il::Position(), il::V(0).ByLoop()).EndLoop();
    Builder pixel = Pixel().PixelInput(il::Interpolant(2)).DefineLoop(il::I(3), 1, 2, 1);
    pixel.Do(Opcode::DeclareInputRange, {il::Interpolant(0), il::Interpolant(3)});
    pixel.Loop(il::I(3)).Move(il::Colour(), il::Interpolant(0).ByLoop()).EndLoop();

    test::CompilerSession session;
    for (const il::Program& program : {vertex.Finish(), pixel.Finish()}) {
        const test::Comparison comparison = test::CompareWithEvaluator(session, program, 1);
        EXPECT_EQ(comparison.fault, "") << test::DescribeFailure(session, program, 1);
        EXPECT_GT(comparison.compared, 0);
    }
}

TEST(Epilogue, WhatThisGpuCannotRunIsRefused) {
    const auto besideColour = [](il::RegisterType type) {
        return Pixel().Move(il::Colour(), il::Interpolant(0)).Move({type, 0}, il::C(0));
    };
    const auto ofStage = [](Stage stage) {
        Builder b(static_cast<il::Stage>(stage));
        return b.Stream(il::V(0), 0).Move(il::Position(), il::V(0));
    };
    Builder unranged = Pixel().PixelInput(il::Interpolant(1)).DefineLoop(il::I(3), 1, 1, 1);
    unranged.Loop(il::I(3)).Move(il::Colour(), il::Interpolant(0).ByLoop()).EndLoop();

    const std::pair<Builder, CompileResult> cases[] = {
        {besideColour(il::RegisterType::Stencil), CompileResult::UnsupportedOperand},
        {besideColour(il::RegisterType::CoverageMask), CompileResult::UnsupportedOperand},
        {unranged, CompileResult::UnsupportedIndexing},
        {ofStage(Stage::Hull), CompileResult::BadProgram},
        {ofStage(Stage::Domain), CompileResult::BadProgram},
    };
    test::CompilerSession session;
    for (const auto& row : cases)
        EXPECT_EQ(session.Compile(row.first.Finish()), row.second) << "row " << &row - cases;
}

TEST(Epilogue, EveryKindOfDepthExportLeavesTheColourAlone) {
    using il::RegisterType;
    test::CompilerSession session;
    for (const RegisterType type :
         {RegisterType::Depth, RegisterType::DepthLessEqual, RegisterType::DepthGreaterEqual}) {
        Builder b = Pixel().Move(il::Colour(), il::Interpolant(0));
        b.Move({type, 0}, il::Interpolant(0)["y"]);
        ASSERT_EQ(session.Compile(b.Finish()), CompileResult::Ok);
        const auto outputs = test::run_pixels(session.microcode(), test::LoadConstants(session, {}),
                                              {{{0, {1, 0.25f, 3, 4}}}});
        EXPECT_THAT(outputs[0].color, ElementsAre(1, 0.25f, 3, 4));
        EXPECT_EQ(outputs[0].depth, 0.25f);
    }
}

TEST(Epilogue, StencilExportIsTheClampedValuePlusAtLeastAHalf) {
    // The interpreter has no stencil output, so the value is shown as the colour.
    struct StencilAsColour : test::TestTarget {
        using TestTarget::TestTarget;
        void TargetPixelLateHook(Compiler* owner) override {
            owner->cfg->ezsExport->dest().kind = RegKind::EC;
        }
    };
    test::CompilerSession session;
    session.UseTarget<StencilAsColour>();
    const Builder b = Pixel().Move({il::RegisterType::Stencil, 0}, il::Interpolant(0));
    ASSERT_EQ(session.Compile(b.Finish()), CompileResult::Ok);
    for (auto [value, expected] :
         {std::pair{-1.0f, 0.5f}, {0.25f, 0.75f}, {0.75f, 1.5f}, {3.0f, 2.0f}}) {
        const auto outputs = test::run_pixels(session.microcode(), test::LoadConstants(session, {}),
                                              {{{0, {value, 9, 9, 9}}}});
        EXPECT_NEAR(outputs[0].color[kX], expected, 1e-6);
    }
}

TEST(Epilogue, IndexedOutputCopiesWriteTheExportsWithoutFixedLocations) {
    struct Floating : test::TestTarget {
        using TestTarget::TestTarget;
        bool TargetCfgFlagA() override { return false; }
    };
    Inspect<Floating>(IndexedOutputs(), [](Cfg* cfg) {
        EXPECT_EQ(cfg->finalInst->block, cfg->entryBlock);
        int copies = 0;
        ForEachInstruction(cfg, [&](const IrInstruction* inst) {
            EXPECT_FALSE(InstIsExport(inst) && inst->classData.decl.chained);
            copies += InstIsOutputA(inst) && inst->has(InstFlag::ExportDest);
        });
        EXPECT_EQ(copies, 4);
    });
}

TEST(Epilogue, SourceForwardingSkipsTheScalingOfAPixelInput) {
    Builder b = Pixel().Op(Opcode::Mul, il::R(0), {il::C(0), il::Interpolant(0)});
    Inspect(b.Move(il::Colour(), il::R(0)),
            [](Cfg* cfg) {
                ForEachInstruction(cfg, [&](const IrInstruction* inst) {
                    EXPECT_TRUE(!inst->is(Op::Mul) || InstIsUnused(inst, cfg));
                    EXPECT_FALSE(inst->is(Op::Mul) && inst->has(InstFlag::ExportDest));
                });
            },
            {{Option::SourceForwarding, true}});
}

using Lowering = CoreFixture;

TEST_F(Lowering, ZerosBesideKeptComponentsNeedAMoveOfTheirOwn) {
    Block* block = AddBlock();
    IrInstruction* alloc = AddValue(block, Op::AllocParameter);
    IrInstruction* value = AddValue(block, Op::InputLoad);
    const auto move = [&](Swizzle plan) {
        return CfgMakeExportMove(cfg, value, alloc, RegKind::EC, 0, plan);
    };

    const IrInstruction* mixed = move({kX, kSelectZero, kUnused, kUnused});
    EXPECT_EQ(mixed->Prev(), value);
    EXPECT_EQ(mixed->dest().mask, WriteMask::Only(kX));
    EXPECT_EQ(mixed->Next()->dest().mask, WriteMask::Only(kY));
    EXPECT_TRUE(OperandIsConstantEqual(mixed->Next(), 1, 0.0f));

    const IrInstruction* zeros = move({kSelectZero, kSelectZero, kUnused, kUnused});
    EXPECT_EQ(zeros->Next(), mixed);
    EXPECT_EQ(zeros->dest().mask, WriteMask(0x01010000));
    EXPECT_TRUE(OperandIsConstantEqual(zeros, 1, 0.0f));
}

TEST_F(Lowering, BarrierFollowsTheOutermostConstructThatNeedsIt) {
    Block *before = AddBlock(), *after = AddBlock();
    IfHeaderBlock* header =
        IfHeaderBlockCtor(InstCreate(Op::IfZeroTest, compiler), nullptr, nullptr, compiler);
    Block* last = cfg->entryBlock;
    for (Block* block : std::initializer_list<Block*>{before, header, header->thenBlock,
                                                      header->footer, after, cfg->exitBlock}) {
        if (!block->cfg) CfgInsertBlockBefore(cfg, after, block);
        BlockAddEdge(std::exchange(last, block), block);
    }
    header->thenBlock->flags.set(BlockFlag::NeedsBarrier);
    cfg->barrierTemplate = InstCreate(Op::Synchronise, compiler);
    CfgInsertBarriers(cfg);
    EXPECT_TRUE(header->footer->Next()->IsBarrier());
}

TEST_F(Lowering, SelectOfAnIndexedOutputWritesTheExportOverItsOtherSource) {
    Block* block = AddBlock();
    IrInstruction* plain = AddValue(block, Op::InputLoad);
    IrInstruction* write = AddValue(block, Op::Move, {plain});
    write->dest().kind = RegKind::OLI;
    IrInstruction* copy = AddValue(block, Op::SetIndex, {write});
    IrInstruction* select = AddValue(block, Op::CndE, {plain, copy, plain});
    IrInstruction* exportInst = AddValue(block, Op::Export, {select});
    exportInst->dest() = {.number = 3, .kind = RegKind::INTEX, .mask = WriteMask::Only(kY)};

    CfgLowerExportChain(cfg, nullptr, exportInst);
    const IrInstruction* move = select->def(3);
    EXPECT_EQ(move, select->Prev());
    EXPECT_EQ(move->def(1), plain);
    EXPECT_EQ(move->dest().mask, WriteMask::Only(kY));
    for (const IrInstruction* writer : {copy, select, select->def(3)}) {
        EXPECT_EQ(writer->dest().kind, RegKind::INTEX);
        EXPECT_EQ(writer->dest().number, 3);
    }
    EXPECT_FALSE(exportInst->live());
}

}  // namespace
}  // namespace k17::sc
