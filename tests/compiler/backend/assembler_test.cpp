// The assembler, on instructions that already have their registers and their grouping.
#include <gmock/gmock.h>

#include "backend/pixel_ir.h"
#include "microcode_listing.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

using test::Float4;
using test::listing_of;
using testing::ElementsAre;
using testing::HasSubstr;

const test::MicrocodeInputs kInputs{{0, {1, 2, 3, 4}}, {1, {10, 20, 30, 40}}};

IrInstruction* Paired(IrInstruction* inst) {
    inst->flags0.set(InstFlag::GroupedWithNext);
    return inst;
}

// Pads with words that copy a register onto itself, negated.
void AddWords(PixelIr& ir, IrInstruction* value, int count) {
    for (int i = 0; i < count; ++i) ir.In(0, ir.Add(Op::Move, "xyzw", {-Read(value)}));
}

// EXEC_END of the one word at unit 1, and the word MAXv export0 = R0, R0.
TEST(Assembler, EncodesTheShortestProgram) {
    PixelIr ir;
    ir.Export(ir.Input());
    EXPECT_THAT(ir.Assemble(), ElementsAre(0x00001001, 0x00002000, 0, 0x140F8000, 0, 0xE2000000));
}

TEST(Assembler, SevenWordsMakeClausesOfSixAndOne) {
    PixelIr ir;
    AddWords(ir, ir.Input(), 7);
    const std::string listing = listing_of(ir.Assemble());
    EXPECT_THAT(listing, HasSubstr("00 EXEC ADDR(0x1) CNT(0x6)"));
    EXPECT_THAT(listing, HasSubstr("01 EXEC_END ADDR(0x7) CNT(0x1)"));
}

TEST(Assembler, AcceptsAProgramOfExactlyTheLimit) {
    // 472 words fill 79 clauses, which take 40 units: 512 units in all.
    for (const auto& [words, status] : {std::pair{472, Status::Ok},
                                        {473, Status::ProgramTooLong},
                                        {5000, Status::ProgramTooLong}}) {
        PixelIr ir;
        AddWords(ir, ir.Input(), words);
        EXPECT_EQ(ir.StatusOf([&] {
            EXPECT_EQ(ir.Assemble().size(), microcode::kUnitDwords * kMaxProgramUnits);
        }),
                  status)
            << words;
    }
}

TEST(Assembler, ScalarOperationTakesAConstantAndASpreadRegister) {
    PixelIr ir;
    IrInstruction* value = ir.In(45, ir.Add(Op::Move, "xyzw", {ir.Input()}));
    IrInstruction* difference = ir.In(0, ir.Add(Op::SubS, "xyzw", {value, Read(value, "z")}));
    SetOperandImmediateF32(difference, ir.cfg, 1, 8, 8, 8, 8);
    ir.Export(difference);
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(5, 5, 5, 5));
    EXPECT_THAT(listing_of(ir.Assemble()), HasSubstr("SUB_CONST_1s  R0 = R45.x,  K"));
}

TEST(Assembler, ScalarExportReadsOnlyItsChannel) {
    PixelIr ir;
    InstChangeOpcode(ir.Export(Read(ir.Input(), "y")), Op::ExportS);
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(2, 2, 2, 2));
}

TEST(Assembler, LitKeepsItsThreeWordsInOneClause) {
    const std::pair<Float4, Float4> cases[] = {{{0.5f, 4, 0, 1.5f}, {1, 0.5f, 8, 1}},
                                               {{-1, 4, 0, 2}, {1, 0, 0, 1}},
                                               {{2, -4, 0, 2}, {1, 2, 0, 1}}};
    PixelIr ir;
    IrInstruction* input = ir.Input();
    AddWords(ir, input, 4);
    ir.Export(ir.In(1, ir.Add(Op::Lit, "xyzw", {input})));
    for (const auto& [source, expected] : cases) EXPECT_EQ(ir.Run({{0, source}}), expected);
    EXPECT_THAT(listing_of(ir.Assemble()), HasSubstr("00 EXEC ADDR(0x1) CNT(0x4)"));
}

// One word writes x = a.w over `a` and y = b.z over `b`, where a and b arrive in registers 0 and 1.
// Whatever registers the two results have, both must be complete afterwards.
TEST(Assembler, PartialWritesGetTheirPreviousValuesFromAnyRegister) {
    for (int first = 0; first < 3; ++first) {
        for (int second = 0; second < 4; ++second) {
            if (first == second) continue;
            PixelIr ir;
            IrInstruction *a = ir.Input(), *b = ir.Input();
            IrInstruction* x = Paired(ir.In(first, ir.Add(Op::Move, "x", {Read(a, "w")}, a)));
            IrInstruction* y = ir.In(second, ir.Add(Op::MoveS, "y", {Read(b, "z")}, b));
            ir.Export(ir.In(0, ir.Add(Op::Add, "xyzw", {x, y})));
            EXPECT_THAT(ir.Run(kInputs), ElementsAre(14, 32, 33, 44)) << first << second;
        }
    }
}

// As above, but the second write builds on the first.
TEST(Assembler, PartialWritesMayChainWithinAWord) {
    for (int first = 0; first < 3; ++first) {
        for (int second = 0; second < 3; ++second) {
            PixelIr ir;
            IrInstruction *a = ir.Input(), *b = ir.Input();
            IrInstruction* x = Paired(ir.In(first, ir.Add(Op::Move, "x", {Read(b, "w")}, a)));
            ir.Export(ir.In(second, ir.Add(Op::MoveS, "y", {Read(b, "z")}, x)));
            EXPECT_THAT(ir.Run(kInputs), ElementsAre(40, 30, 3, 4)) << first << second;
        }
    }
}

TEST(Assembler, PreviousValueIsSavedBeforeTheWordOverwritesIt) {
    for (const int reg : {1, 2}) {
        PixelIr ir;
        IrInstruction *a = ir.Input(), *b = ir.Input();
        IrInstruction* x = Paired(ir.In(reg, ir.Add(Op::Move, "x", {Read(b, "w")}, a)));
        IrInstruction* over = ir.In(0, ir.Add(Op::MoveS, "xyzw", {Read(b, "x")}));
        ir.Export(ir.In(0, ir.Add(Op::Add, "xyzw", {x, over})));
        EXPECT_THAT(ir.Run(kInputs), ElementsAre(50, 12, 13, 14)) << reg;
    }
}

TEST(Assembler, APartialWriteSeesThroughAnExpandedSample) {
    for (const Op op : {Op::SampleGradients, Op::SampleBias}) {
        PixelIr ir;
        IrInstruction* a = ir.Input();
        const std::vector<Read> sources(OpcodeInfoGet(op)->srcCount, a);
        IrInstruction* sample = ir.In(0, ir.Add(op, "x", sources, a));
        // The sample is read afterwards, so this needs a register of its own.
        IrInstruction* changed = ir.Add(Op::Move, "xy", {-Read(sample, "w")}, sample);
        ir.Export(ir.Add(Op::Add, "xyzw", {changed, Read(sample, "y")}));
        EXPECT_THAT(ir.Run(kInputs), ElementsAre(-2, -2, 5, 6));
    }
}

TEST(Assembler, RefusesWhatItCannotEncode) {
    const std::pair<std::function<void(PixelIr&, IrInstruction*)>, Status> cases[] = {
        {[](PixelIr& ir, IrInstruction* in) {
             ir.In(1, ir.Add(Op::Load, "xyzw", {in, in}));
         },
         Status::BadProgram},
        {[](PixelIr& ir, IrInstruction* in) {
             ir.In(2, ir.Add(Op::MulS, "x", {in, ir.Input()}));
         },
         Status::BadProgram},
        {[](PixelIr& ir, IrInstruction* in) {
             ir.Add(Op::Move, "x", {in})->dest().kind = RegKind::ORI;
         },
         Status::UnsupportedIndexing},
        {[](PixelIr& ir, IrInstruction* in) {
             ir.output->floatLiterals.capacity = 3;
             SetOperandImmediateF32(ir.Export(in), ir.cfg, 1, 1, 2, 3, 4);
         },
         Status::BadProgram},
        {[](PixelIr& ir, IrInstruction* in) {
             ir.output->vertexFetchCount = kMaxVertexFetches;
             ir.In(1, ir.Add(Op::VertexFetch, "xyzw", {in}));
         },
         Status::ProgramTooLong},
        {[](PixelIr& ir, IrInstruction*) {
             CfgInsertBlockAfter(ir.cfg, ir.body, BlockNew<JumpTableBlock>(ir.compiler));
         },
         Status::BadProgram},
    };
    for (const auto& [build, status] : cases) {
        PixelIr ir;
        build(ir, ir.Input());
        EXPECT_EQ(ir.StatusOf([&] { ir.Assemble(); }), status);
    }
}

}  // namespace
}  // namespace k17::sc
