// The chain of stores and emits through which a geometry program writes its vertices, and what
// its simplification keeps of it.
#include "core/pipeline.h"
#include "core_fixture.h"

namespace k17::sc {
namespace {

// The program may emit one vertex.
class OutputChains : public CoreFixture {
protected:
    IrInstruction* Store(IrInstruction* chain) {
        return AddValue(block, Op::ExportPrevious, {value, offset, chain});
    }
    IrInstruction* Emit(IrInstruction* chain) { return AddValue(block, Op::OutputChainA, {chain}); }
    IrInstruction* End(IrInstruction* chain) {
        IrInstruction* end = AddValue(block, Op::Export, {chain, chain});
        end->dest() = {.number = 0, .kind = RegKind::MEM};
        return end;
    }

    Block* block = AddBlock();
    IrInstruction* value = AddValue(block, Op::InputLoad);
    IrInstruction* offset = AddValue(block, Op::Move, {value});
    IrInstruction* start = AddValue(block, Op::ConstantWindow);
};

TEST_F(OutputChains, JoinOfArmsThatOnlyExceedTheLimitGoes) {
    IrInstruction* first = Emit(Store(start));
    IrInstruction* surplus = Emit(Store(first));
    IrInstruction* join = AddValue(block, Op::Phi, {surplus, Store(first)});
    const IrInstruction* end = End(join);

    EXPECT_TRUE(CfgSimplifyOutputChain(cfg, 0));
    EXPECT_EQ(end->def(1), first);
    EXPECT_EQ(first->Next(), end);
}

TEST_F(OutputChains, EmitInOneArmKeepsTheJoinAndWhatFollows) {
    SetOperandImmediateI32(offset, cfg, 1, 8, 8, 8, 8);
    IrInstruction *early = Store(start), *late = nullptr;
    IrInstruction* join = AddValue(block, Op::Phi, {Emit(early), start});
    const IrInstruction* last = End(Emit(late = Store(join)))->def(1);

    CfgSimplifyOutputChain(cfg, 0);
    EXPECT_TRUE(join->live() && late->live() && last->live());
    EXPECT_TRUE(cfg->has(CfgFlag::UnevenOutputChain));
    // Only the first store's place among the vertices is known.
    EXPECT_EQ(early->def(2), offset->def(1));
    EXPECT_EQ(late->def(2), offset);
}

TEST_F(OutputChains, EmitsInALoopAreNotCounted) {
    IrInstruction* join =
        AddValue(LoopBlocksCtor(0, nullptr, false, compiler), Op::Phi, {start, start});
    InstAddUse(join, 2, Emit(Store(Emit(Store(join)))), false, compiler);
    End(join);
    EXPECT_FALSE(CfgSimplifyOutputChain(cfg, 0));
    EXPECT_TRUE(cfg->has(CfgFlag::UnevenOutputChain));
}

TEST_F(OutputChains, StoresBehindTheLastKeptEmitAreDropped) {
    IrInstruction* first = Emit(Store(start));
    const IrInstruction* end = End(Emit(Store(first)));

    EXPECT_TRUE(CfgSimplifyOutputChain(cfg, 0));
    EXPECT_EQ(end->def(1), first);
    EXPECT_TRUE(first->def(1)->live());
    EXPECT_EQ(first->Next(), end);
}

}  // namespace
}  // namespace k17::sc
