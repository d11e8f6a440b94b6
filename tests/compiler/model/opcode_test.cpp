// The opcode catalogue, this GPU's tables, and the rewrite hooks that lie with the opcodes.
#include <gtest/gtest.h>

#include "backend/pixel_ir.h"
#include "microcode.h"
#include "model/opcode_info.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

using enum Op;

TEST(Opcodes, EveryOpcodeHasARecordOfItsOwn) {
    int records = 0;
    for (int id = -1; id <= kOpcodeCount; ++id) {
        const OpcodeInfo* info = OpcodeInfoGet(Op(id));
        if (!info) continue;
        EXPECT_EQ(info->opcode, Op(id));
        ++records;
    }
    EXPECT_EQ(records, 402);
}

TEST(Opcodes, FixedSourcesFollowTheClass) {
    PixelIr ir;
    const std::pair<Op, int> cases[] = {
        {DoublyIndexedFetchE, 3}, {IndexedFetchC, 4}, {ResourceQueryA, 2}, {FetchInfoA, 0},
        {InputDecl, -1},          {DotPairs, 8},      {AddPrev, 2},        {Lit, 1}};
    for (const auto& [op, count] : cases) {
        const IrInstruction* inst = InstCreate(op, ir.compiler);
        EXPECT_EQ(OpInfoSourceCount(inst->info, inst), count) << int(op);
    }
}

TEST(Opcodes, ChannelRuleDependsOnTheUnit) {
    PixelIr ir;
    const auto rule = [&](Op op) {
        return OpInfoChannelRule(OpcodeInfoGet(op), InstCreate(op, ir.compiler), ir.cfg);
    };
    EXPECT_EQ(rule(Add), ChannelRule::Componentwise);
    EXPECT_EQ(rule(AddS), ChannelRule::Scalar);
    EXPECT_EQ(rule(FetchAluA), ChannelRule::TextureFetch);
}

TEST(Opcodes, OneTargetsVariantsDoNotReachAnother) {
    PixelIr other([](AdjustableTarget& target) {
        for (Capability c : {Capability::IndexedTempRange, Capability::BinaryPredicateSet,
                             Capability::BinaryFetchAlu}) {
            target.capabilityFlags |= std::uint32_t(c);
        }
    });
    PixelIr plain;
    EXPECT_TRUE(InstCreate(Load, other.compiler)->is(OpClass::LoadB));
    EXPECT_TRUE(InstCreate(FetchAluBS, other.compiler)->is(OpClass::Binary));
    EXPECT_EQ(InstCreate(PredSetGe, other.compiler)->srcCount, 2);
    EXPECT_TRUE(InstCreate(Load, plain.compiler)->is(OpClass::Load));
    EXPECT_EQ(InstCreate(PredSetGe, plain.compiler)->srcCount, 1);
    EXPECT_EQ(OpcodeInfoGet(Lit)->classId, OpClass::Ternary);
}

TEST(HardwareOpcodes, AgreeWithTheMicrocodeAndEndWithTheirTables) {
    using microcode::ScalarOp;
    using microcode::VectorOp;
    PixelIr ir;
    const std::pair<Op, int> codes[] = {{MulAdd, int(VectorOp::MulAdd)},
                                        {Dot3, int(VectorOp::Dot3)},
                                        {PredSetGePush, int(VectorOp::PredSetGtePush)},
                                        {SubS, int(ScalarOp::Sub)},
                                        {Cos, int(ScalarOp::Cos)},
                                        {MovAFloor, int(ScalarOp::MovAFloor)}};
    for (const auto& [op, code] : codes)
        EXPECT_EQ(int(HwOpcodeCode(op, ir.compiler)), code) << int(op);
    EXPECT_EQ(HwScalarConstOpcode(MulS, 7), int(ScalarOp::MulConst1));
    EXPECT_EQ(HwScalarConstOpcode(AddS, 2), int(ScalarOp::AddConst0));
    EXPECT_EQ(HwScalarConstOpcode(Exp, 0), -1);

    EXPECT_EQ(TargetOpCounterpart(SubPrev, ir.compiler), Add);
    EXPECT_EQ(TargetOpCounterpart(MulAdd, ir.compiler), None);
    EXPECT_EQ(TargetOpCounterpart(IntMax, ir.compiler), None);
    EXPECT_EQ(ir.StatusOf([&] { HwOpcodeInfo(Op::ConstantWindow, ir.compiler); }), Status::Ok);
    EXPECT_EQ(ir.StatusOf([&] { HwOpcodeInfo(ReservedM, ir.compiler); }), Status::BadProgram);
    PixelIr again;
    EXPECT_EQ(again.StatusOf([&] { HwOpcodeCode(ConstantLoad, again.compiler); }),
              Status::BadProgram);
}

TEST(OpcodeHooks, AConditionTakesOverTheComparisonThatItTests) {
    const struct {
        Op compare;
        CompareKind test;
        std::optional<CompareKind> fused;
        bool swapped;
    } cases[] = {
        {SetGt, CompareKind::Equal, CompareKind::GreaterEqual, true},
        {SetGt, CompareKind::NotEqual, CompareKind::Greater, false},
        {SetE, CompareKind::Equal, CompareKind::NotEqual, false},
        {SetE, CompareKind::IntNotEqual, {}},
        {SetEMask, CompareKind::Equal, {}},
    };
    for (const auto& c : cases) {
        PixelIr ir;
        IrInstruction *a = ir.Input(), *b = ir.Input();
        IrInstruction* compare = ir.Add(c.compare, "y", {{a, "z"}, -Read(b, "w")});
        IrInstruction* condition = ir.Add(IfZeroTest, "", {{compare, "y"}});
        condition->setCompareKind(c.test);
        CfgRecountUses(ir.cfg);

        ASSERT_EQ(condition->info->RewriteInstruction(condition, ir.compiler), c.fused.has_value());
        if (!c.fused) continue;
        EXPECT_TRUE(condition->is(IfCompare));
        EXPECT_EQ(condition->compareKind(), *c.fused);
        const IrOperand& second = condition->operand(c.swapped ? 1 : 2);
        EXPECT_EQ(second.def, b);
        EXPECT_EQ(second.select, Swizzle::Splat(kW));
        EXPECT_TRUE(second.mods.has(Modifier::Negate));
        EXPECT_FALSE(compare->live());
        EXPECT_EQ(InstUseCount(a, ir.cfg), 1);
    }
}

TEST(OpcodeHooks, NestedSubtractionsFromZeroCollapse) {
    const struct {
        bool outerZero, innerZero;
        Op result;
        int sourceOfX;
    } cases[] = {{true, true, Move, 1}, {true, false, IntSub, 1}, {false, true, IntAdd, 2}};
    for (const auto& c : cases) {
        PixelIr ir;
        IrInstruction *x = ir.Input(), *other = ir.Input();
        IrInstruction* inner = ir.Add(IntSub, "xyzw", {other, {x, "yzwx"}});
        IrInstruction* outer = ir.Add(IntSub, "xyzw", {other, {inner, "yyxx"}});
        if (c.innerZero) SetOperandImmediateI32(inner, ir.cfg, 1, 0, 0, 0, 0);
        if (c.outerZero) SetOperandImmediateI32(outer, ir.cfg, 1, 0, 0, 0, 0);
        ir.Export(outer);
        CfgRecountUses(ir.cfg);

        EXPECT_TRUE(outer->info->FoldIntoUse(nullptr, 0, outer, ir.compiler) & kFoldChanged);
        EXPECT_EQ(outer->op(), c.result);
        EXPECT_EQ(outer->def(c.sourceOfX), x);
        EXPECT_EQ(outer->operand(c.sourceOfX).select, Swizzle(kZ, kZ, kY, kY));
        EXPECT_FALSE(inner->live());
    }
}

}  // namespace
}  // namespace k17::sc
