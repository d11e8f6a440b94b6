// Instructions, literals, registers, blocks and the register pool.
#include <gmock/gmock.h>

#include <limits>

#include "core/pipeline.h"
#include "core_fixture.h"

namespace k17::sc {
namespace {

using Ir = CoreFixture;

TEST_F(Ir, PreviousValueStaysTheLastSource) {
    IrInstruction* add =
        InstBuildBinary(Op::Add, Temp(0), WriteMask::Only(kX), Temp(1), {}, Temp(2), {}, cfg);
    InstAppendSource(add, Temp(0));
    ASSERT_TRUE(add->has(InstFlag::PreviousValue));
    InstAppendSourceReg(add, Temp(3));
    InstChangeOpcode(add, Op::MulAdd);

    EXPECT_EQ(add->srcCount, 5);
    EXPECT_EQ(add->operand(3).reg, nullptr);
    EXPECT_EQ(add->operand(4).reg, Temp(3));
    EXPECT_EQ(add->operand(5).reg, Temp(0));

    InstChangeOpcode(add, Op::Move);
    EXPECT_EQ(add->srcCount, 3);
    EXPECT_EQ(add->operand(2).reg, Temp(3));
    EXPECT_EQ(add->operand(3).reg, Temp(0));
}

TEST_F(Ir, CopyHasOperandsAndUsersOfItsOwn) {
    cfg->flags.set(CfgFlag::UseLists);
    IrInstruction* original = InstCreate(Op::DotPairs, compiler);
    InstSetOperand(original, 8, Temp(8));
    IrInstruction* copy = InstNew(original, compiler);
    EXPECT_EQ(copy->operand(8).reg, Temp(8));

    InstSetOperand(copy, 8, Temp(9));
    AddValue(AddBlock(), Op::Move, {copy});
    EXPECT_EQ(original->operand(8).reg, Temp(8));
    EXPECT_TRUE(original->uses->empty());
    EXPECT_NE(copy->serial, original->serial);
}

TEST_F(Ir, ReleasingTheLastUseLowersEachDefinersCountOnce) {
    for (bool lists : {false, true}) {
        cfg->flags.assign(CfgFlag::UseLists, lists);
        Block* block = AddBlock();
        IrInstruction* value = AddValue(block, Op::InputLoad);
        IrInstruction* gather = AddValue(block, Op::Gather, {value});
        IrInstruction* sum = AddValue(block, Op::Add, {value, gather});
        AddValue(block, Op::Move, {value});
        InstCountUse(sum, cfg);
        EXPECT_FALSE(InstRemoveIfUnused(sum, compiler, false));

        InstReleaseUse(sum, compiler);
        EXPECT_FALSE(sum->live());
        EXPECT_FALSE(gather->live());
        EXPECT_EQ(InstUseCount(value, cfg), 1) << lists;
    }
}

TEST(FixedPoint, ClampsShortOfTheBound) {
    EXPECT_EQ(FixedFromFloat(5.0f, 3, 4), 62);
    EXPECT_EQ(FixedFromFloat(-10.0f, 3, 4), -64);
    EXPECT_EQ(FixedFromFloat(0.5f, 3, 4), 8);
}

class Literals : public CoreFixture {
protected:
    IrOperand Immediate(float x, float y, float z, float w, Swizzle select = Swizzle::Identity()) {
        IrInstruction* move = InstCreate(Op::Move, compiler);
        move->operand(1).select = select;
        return *SetOperandImmediateF32(move, cfg, 1, x, y, z, w);
    }

    static float ValueAt(const IrOperand& source, int position) {
        const IrInstruction* literal = source.def ? source.def : source.reg->FirstDef();
        return literal->classData.literal.components[source.select[position]].asFloat();
    }
};

TEST_F(Literals, AreSharedByEverySubsetOfTheirValues) {
    for (bool ssa : {false, true}) {
        cfg->flags.assign(CfgFlag::Ssa, ssa);
        const float base = ssa ? 16.0f : 0.0f;
        const IrOperand whole = Immediate(base + 1, base + 4, base + 2, base + 3);
        EXPECT_EQ(whole.select, Swizzle(kW, kX, kZ, kY));

        const IrOperand part =
            Immediate(base + 2, base + 4, base + 2, base + 2, {kX, kY, kUnused, kW});
        EXPECT_EQ(part.reg, whole.reg);
        EXPECT_EQ(part.def, whole.def);
        EXPECT_EQ(part.select, Swizzle(kZ, kX, kUnused, kZ));
    }
}

TEST_F(Literals, FillTheFreeComponentsOfEarlierOnes) {
    const IrOperand pair = Immediate(1, 0, 1, 0);
    const IrOperand single = Immediate(5, 5, 5, 5);
    const IrOperand tooMany = Immediate(6, 7, 6, 7);
    EXPECT_EQ(single.reg, pair.reg);
    EXPECT_NE(tooMany.reg, pair.reg);
    EXPECT_EQ(ValueAt(pair, kX), 1);
    EXPECT_EQ(ValueAt(pair, kY), 0);
    EXPECT_EQ(ValueAt(single, kW), 5);
}

TEST_F(Literals, HoldOneZeroForBothSigns) {
    const IrOperand zeros = Immediate(0.0f, -0.0f, 0.0f, -0.0f);
    EXPECT_EQ(zeros.select, Swizzle::Splat(kX));
}

TEST_F(Literals, NeverStandInForAReferenceOrOverwriteOne) {
    IrInstruction* move = InstCreate(Op::Move, compiler);
    const VReg* integer = SetOperandImmediateI32(move, cfg, 1, 20, 20, 20, 20)->reg;
    EXPECT_NE(SetOperandImmediateTag1(move, cfg, 1, 20, 20, 20, 20)->reg, integer);

    const TypedConstant one{LiteralTag::Integer, 1}, reference{LiteralTag::Reference, 11};
    const VReg* mixed = SetOperandImmediate(move, cfg, 1, {one, reference, one, one})->reg;
    Immediate(9, 9, 9, 9);
    EXPECT_EQ(mixed->FirstDef()->classData.literal.components[kY], reference);
}

TEST_F(Literals, AreReadWithAbsoluteBeforeNegate) {
    IrInstruction* move = InstCreate(Op::Move, compiler);
    SetOperandImmediateF32(move, cfg, 1, -2, -2, 3, -2)
        ->mods.set(Modifier::Absolute, Modifier::Negate);
    TypedConstant value;
    EXPECT_FALSE(OperandLiteralValues(move, 1, WriteMask::All(), &value));
    ASSERT_TRUE(OperandLiteralValues(move, 1, WriteMask(0x00010000), &value));
    EXPECT_EQ(value.asFloat(), -2);
}

TEST(LiteralOrder, PutsNothingBeforeOrAfterNan) {
    const TypedConstant one{LiteralTag::Float, std::bit_cast<std::uint32_t>(1.0f)};
    const TypedConstant nan{LiteralTag::Float, 0x7fc00000};
    EXPECT_FALSE(CompareOrder(one, nan));
    EXPECT_FALSE(CompareOrder(nan, one));
    EXPECT_TRUE(CompareOrder({LiteralTag::Reference, ~0u}, one));
}

TEST_F(Ir, RegistersAreUniqueByKeyAndAliasesMeetTheExport) {
    VRegTable* table = cfg->regTable;
    EXPECT_EQ(Temp(5), Temp(5));
    EXPECT_NE(GetVReg(table, RegKind::R, 5, 1), Temp(5));
    table->epAliasNumber = 2;
    const VReg* alias = GetVReg(table, RegKind::PIVO, 2);
    EXPECT_EQ(alias, VRegFind(table, RegKind::EP, 0));
    EXPECT_EQ(alias->DefInst(), cfg->epExport);
}

TEST_F(Ir, RegistersOutsideTheirFileAbort) {
    const struct {
        RegKind kind;
        int number;
        Status status;
    } cases[] = {
        {RegKind::C, 255, Status::Ok},
        {RegKind::C, 256, Status::FloatConstantLimit},
        {RegKind::B, 256, Status::BoolConstantLimit},
        {RegKind::I, 32, Status::IntConstantLimit},
        {RegKind::SI, 63, Status::Ok},
        {RegKind::SI, 64, Status::OutOfRegisters},
        {RegKind::SI, -1, Status::OutOfRegisters},
        {RegKind::I_TID, 0, Status::NoInputSlot},
        {RegKind::PSB, 0, Status::BadProgram},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbortStatus([&] { GetVReg(cfg->regTable, c.kind, c.number); }), c.status)
            << RegKindInfo(c.kind).name << c.number;
    }
}

TEST_F(Ir, CodeTablesAnswerOutsideTheirRange) {
    EXPECT_EQ(OpcodeTableE(RegKind::INC1), 8);
    EXPECT_EQ(OpcodeTableA(RegKind::EZGE), -1);
    for (int code : {OpcodeTableE(RegKind::EZGE), OpcodeTableE(RegKind::EM), OpcodeTableB(25),
                     OpcodeTableC(30), OpcodeTableD(-1)}) {
        EXPECT_EQ(code, Semantic::kGeneric);
    }
}

TEST_F(Ir, PoolHandsOutEveryRegisterAndThenAborts) {
    for (int reg = 0; reg < 64; ++reg) {
        const int record = RegPoolTakeRegister(cfg, kTempClass);
        ASSERT_EQ(cfg->tempReg[record], reg);
    }
    EXPECT_EQ(AbortStatus([&] { RegPoolTakeRegister(cfg, kTempClass); }), Status::OutOfRegisters);
}

TEST_F(Ir, IndexedRangeBeyondTheRegisterFileAborts) {
    cfg->idxFlags.set(IndexFlag::VertexInputs, IndexFlag::RangeASet);
    cfg->rangeA = {60, 70};
    for (int n = 60; n <= 70; ++n) GetVReg(cfg->regTable, RegKind::V, n);
    EXPECT_EQ(AbortStatus([&] { CfgAssignIndexRangesA(cfg); }), Status::OutOfRegisters);
}

TEST_F(Ir, ArrayNumbersGrowWithinBounds) {
    for (int n = 0; n <= 32; ++n) ASSERT_EQ(TempAlloc(cfg), n);
    TempFree(cfg, 7);
    EXPECT_EQ(ScratchTemp(cfg)->dest().number, 7);
    EXPECT_EQ(ScratchTemp(cfg)->dest().number, 7);
    EXPECT_EQ(TempReserve(cfg, 1000), 1000);
    for (int number : {-1, 1 << 30}) {
        EXPECT_EQ(AbortStatus([&] { TempReserve(cfg, number); }), Status::BadProgram);
    }
}

TEST_F(Ir, ClonesAreEmptyAndKeepOnlyTheKindsThatCanBeCopied) {
    LoopHeaderBlock* loop = LoopBlocksCtor(0, nullptr, false, compiler);
    loop->isRep = true;
    const Block* clone = loop->Clone();
    EXPECT_STREQ(clone->KindName(), "REP_HEADER");
    EXPECT_TRUE(clone->empty());
    EXPECT_TRUE(clone->flags.has(BlockFlag::LoopCopy));
    EXPECT_NE(clone->idBit, loop->idBit);
    EXPECT_STREQ(cfg->entryBlock->Clone()->KindName(), "SIMPLE");
}

TEST_F(Ir, LoopBoundsComeFromTheConstantOrElseFromTheHeader) {
    LoopHeaderBlock* loop = LoopBlocksCtor(3, nullptr, false, compiler);
    LiteralRecord& constant = LoopCounterInst(loop, loop->setupInst)->classData.literal;
    const auto define = [&](int c, std::uint32_t value) {
        constant.components[c] = {LiteralTag::Integer, value};
        constant.setKnown(c, true);
    };
    const auto bounds = [&] { return std::pair{LoopStartValue(loop), LoopStrideValue(loop)}; };
    EXPECT_EQ(BlockLoopConstNumber(loop), 3);
    EXPECT_FALSE(LoopIsCounted(loop));

    define(kX, 10);
    LoopSetBounds(loop, 2, 5);
    EXPECT_TRUE(LoopIsCounted(loop));
    EXPECT_EQ(bounds(), std::pair(5, 2));
    EXPECT_EQ(LoopTripEnd(loop), 25);

    loop->boundsKind = LoopBounds::Float;
    LoopSetBounds(loop, std::bit_cast<int>(3.0f), std::bit_cast<int>(4.5f));
    EXPECT_EQ(bounds(), std::pair(4, 3));
    EXPECT_EQ(LoopTripEnd(loop), -1);

    // A counter that indexes registers needs its start and step too.
    loop->loopFlagB = true;
    define(kY, 7);
    EXPECT_FALSE(LoopIsCounted(loop));
    define(kZ, 1);
    EXPECT_TRUE(LoopIsCounted(loop));
    EXPECT_EQ(bounds(), std::pair(7, 1));
    loop->usesKiConst = true;
    EXPECT_FALSE(LoopIsCounted(loop));
}

TEST_F(Ir, BlockIdsGrowAndAreReused) {
    Block* early = AddBlock();
    const int freed = early->idBit;
    while (AddBlock()->idBit < 1024) {
    }
    EXPECT_EQ(cfg->blockIdBits->bitCount, 2048);
    BlockRemove(early);
    EXPECT_EQ(AddBlock()->idBit, freed);
}

}  // namespace
}  // namespace k17::sc
