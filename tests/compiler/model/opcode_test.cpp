// The opcode catalogue, this GPU's tables, and the rewrite hooks that lie with the opcodes.
#include <gtest/gtest.h>

#include "backend/pixel_ir.h"
#include "microcode.h"
#include "model/opcode_info.h"
#include "passes/passes.h"
#include "rewrite/rewrite.h"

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
    // Ids 13 to 426, but for 325, 326 and 414 to 423.
    EXPECT_EQ(records, (426 - 13 + 1) - 2 - 10);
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

void Enable(PixelIr& ir, Option option) {
    ir.target->TargetSetOption(option);
    ir.compiler->options.set(option);
}

TEST(OpcodeHooks, AMemoryAccessLooksThroughCopiesOfItsIndexOnRequest) {
    PixelIr ir;
    IrInstruction* index = ir.Add(Floor, "xyzw", {ir.Input()});
    IrInstruction* copy = ir.Add(Move, "xyzw", {ir.Add(Move, "xyzw", {index})});
    IrInstruction* load = ir.Add(Load, "xyzw", {ir.Input(), copy});
    load->info->LateRewrite(load, ir.compiler);
    EXPECT_EQ(load->def(2), copy);
    Enable(ir, Option::CanonicalMemoryIndex);
    load->info->LateRewrite(load, ir.compiler);
    EXPECT_EQ(load->def(2), index);
}

TEST(OpcodeHooks, AConstantLoadIsRepeatedForAUserInAnotherBlock) {
    PixelIr ir;
    Enable(ir, Option::FoldMoveChains);
    IrInstruction* address = ir.Input();
    IrInstruction* load = ir.Add(SetIndex, "xyzw", {address});
    load->dest().kind = RegKind::kc;
    IrInstruction* near = ir.Add(Floor, "xyzw", {load});
    const auto inExitBlock = [&](Op op) {
        IrInstruction* user = InstCreate(op, ir.compiler);
        user->srcCount = 1;
        user->operand(1).def = load;
        BlockAppendInst(ir.cfg->exitBlock, user);
        return user;
    };
    IrInstruction *phi = inExitBlock(Phi), *far = inExitBlock(Floor);
    CfgRecountUses(ir.cfg);

    RewritePass pass{ir.cfg};
    for (IrInstruction* user : {near, phi, far}) {
        EXPECT_TRUE(ir.target->TargetFoldHook(user, 1, load, &pass));
    }
    EXPECT_FALSE(ir.target->TargetFoldHook(load, 1, address, &pass));
    EXPECT_EQ(near->def(1), load);
    EXPECT_TRUE(far->def(1) == far->Prev() && far->def(1)->is(SetIndex));
    EXPECT_TRUE(phi->def(1)->is(Move) && phi->def(1)->block == ir.body);
    EXPECT_EQ(InstUseCount(load, ir.cfg), 2) << "its neighbour, and the move for the phi";
    EXPECT_EQ(InstUseCount(address, ir.cfg), 2);
}

TEST(InstructionHelpers, AChainOfLogarithmsEndsAtAModifiedOne) {
    PixelIr ir;
    IrInstruction* input = ir.Input();
    IrInstruction* x = ir.Add(LogClamp, "x", {input});
    IrInstruction* y = ir.Add(LogIeee, "y", {input}, x);
    IrInstruction* z = ir.Add(LogClamp, "z", {input}, y);
    const auto writerOf = [&](int channel) {
        IrInstruction* link = z;
        return InstWalkChain(&link, channel, ir.compiler) ? link : nullptr;
    };
    EXPECT_EQ(writerOf(kX), x);
    EXPECT_EQ(writerOf(kW), nullptr);
    y->clamp = true;
    EXPECT_EQ(writerOf(kX), nullptr);
    EXPECT_EQ(writerOf(kZ), z);
}

TEST(InstructionHelpers, OnlyACombineIsDuplicated) {
    PixelIr ir;
    IrInstruction* input = ir.Input();
    IrInstruction* combine = ir.Add(CombineAdd, "xyzw", {input, input});
    IrInstruction* user = ir.Add(Floor, "xyzw", {combine});
    CfgRecountUses(ir.cfg);
    EXPECT_EQ(InstDuplicateSplit(user, ir.compiler), nullptr);
    const IrInstruction* copy = InstDuplicateSplit(combine, ir.compiler);
    EXPECT_EQ(copy, combine->Next());
    EXPECT_EQ(InstUseCount(copy, ir.cfg), 1);
    EXPECT_EQ(InstUseCount(input, ir.cfg), 4);
}

}  // namespace
}  // namespace k17::sc
