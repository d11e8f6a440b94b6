// Dominators, the construction of SSA form, dead-code removal and the way back out.
#include <gmock/gmock.h>

#include <map>
#include <random>
#include <vector>

#include "backend/backend.h"
#include "compiler_session.h"
#include "core/pipeline.h"
#include "core_fixture.h"
#include "il_random.h"
#include "passes/dominators.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

using Ssa = CoreFixture;

bool Reaches(Block* from, const Block* to, const Block* avoiding) {
    std::vector<Block*> found;
    if (from != avoiding) found.push_back(from);
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (Block* succ : found[i]->succs) {
            if (succ != avoiding && std::ranges::count(found, succ) == 0) found.push_back(succ);
        }
    }
    return std::ranges::count(found, to) != 0;
}

TEST_F(Ssa, DominatorsAndFrontiersMeetTheirDefinitionsOnArbitraryGraphs) {
    std::vector<Block*> blocks;
    for (int i = 0; i < 9; ++i) blocks.push_back(AddBlock());
    BlockAddEdge(cfg->entryBlock, blocks[0]);

    std::minstd_rand random(1);
    for (int graph = 0; graph < 40; ++graph) {
        for (Block* from : blocks) {
            while (BlockHasSuccs(from)) BlockRemoveEdge(from, from->succs[0]);
            for (int edge = 0; edge < 2; ++edge)
                BlockAddEdge(from, blocks[random() % blocks.size()]);
        }
        BuildDominatorTree(cfg);

        const auto reached = [&](Block* b) { return Reaches(cfg->entryBlock, b, nullptr); };
        const auto dominates = [&](Block* a, Block* b) {
            return reached(b) && !Reaches(cfg->entryBlock, b, a);
        };
        for (Block* a : blocks) {
            for (Block* b : blocks) {
                if (!reached(a) || !reached(b)) continue;
                ASSERT_EQ(BlockDominates(a, b), dominates(a, b)) << graph;
                const bool inFrontier =
                    (a == b || !dominates(a, b)) &&
                    std::ranges::any_of(b->preds, [&](Block* pred) { return dominates(a, pred); });
                ASSERT_EQ(std::ranges::count(a->domFrontier, b), inFrontier) << graph;
            }
        }
    }
}

TEST_F(Ssa, BlockOrderIsPreorderAndFollowsTheBlockList) {
    Block *top = AddBlock(), *left = AddBlock(), *right = AddBlock();
    BlockAddEdge(cfg->entryBlock, top);
    for (Block* arm : {left, right}) {
        BlockAddEdge(top, arm);
        BlockAddEdge(arm, cfg->exitBlock);
    }
    Block** order = CfgBlockOrder(cfg);
    EXPECT_THAT(std::vector(order + 1, order + 1 + cfg->orderCount),
                testing::ElementsAre(cfg->entryBlock, top, left, cfg->exitBlock, right));

    BlockInsertOnEdge(right, cfg->exitBlock, AddBlock());
    EXPECT_EQ(CfgBlockOrderArray(cfg)[1], BlockSucc(right, 0));
}

TEST_F(Ssa, PhiTakesItsSourcesInPredecessorOrder) {
    Block *top = AddBlock(), *arm = AddBlock();
    BlockAddEdge(cfg->entryBlock, top);
    BlockAddEdge(top, arm);
    BlockAddEdge(arm, cfg->exitBlock);
    BlockAddEdge(top, cfg->exitBlock);
    SplitCriticalEdges(cfg, cfg->entryBlock, cfg->exitBlock);
    EXPECT_NE(BlockPred(cfg->exitBlock, 1), top);

    const auto move = [&](Block* block, VReg* to, VReg* from) {
        IrInstruction* inst = InstBuildUnary(Op::Move, to, {}, from, Swizzle::Identity(), cfg);
        BlockAppendInst(block, inst);
        CfgRegisterInst(cfg, inst);
        return inst;
    };
    VReg* constant = GetVReg(cfg->regTable, RegKind::C, 0);
    const IrInstruction* before = move(top, Temp(0), constant);
    const IrInstruction* inArm = move(arm, Temp(0), constant);
    move(arm, Temp(1), Temp(0));
    const IrInstruction* reader = move(cfg->exitBlock, Temp(2), Temp(0));
    MarkGlobalValues(cfg);
    RunSsaBuild(cfg);

    const IrInstruction* phi = reader->def(1);
    ASSERT_TRUE(phi->is(Op::Phi));
    EXPECT_EQ(phi->def(1), inArm);
    EXPECT_EQ(phi->def(2), before);
    EXPECT_EQ(InstUseCount(inArm, cfg), 2);
    EXPECT_EQ(cfg->phiCount, 1);
}

TEST_F(Ssa, LiveMarkingNarrowsChainsToWhatIsRead) {
    Block* block = AddBlock();
    IrInstruction* input = AddValue(block, Op::InputLoad);
    IrInstruction* whole = AddValue(block, Op::Floor, {input});
    IrInstruction* last = whole;
    std::vector<IrInstruction*> partial;
    for (int component : {kZ, kX}) {
        partial.push_back(AddValue(block, Op::Frac, {input}));
        partial.back()->dest().mask = WriteMask::Only(component);
        InstSetPreviousValue(partial.back(), last, false, compiler);
        last = partial.back();
    }
    IrInstruction* exportInst = AddValue(block, Op::Export, {last});
    exportInst->dest().mask = MaskFromCompSet(CompSet::FromBits(0b0011));
    RunLiveMarking(cfg);

    EXPECT_FALSE(partial[0]->live());
    EXPECT_EQ(partial[1]->previousValue(), whole);
    EXPECT_EQ(whole->dest().mask, WriteMask::Only(kY));
    EXPECT_EQ(whole->operand(1).select, Swizzle(kUnused, kY, kUnused, kUnused));
    EXPECT_EQ(InstUseCount(input, cfg), 2);
}

TEST_F(Ssa, ExitCopiesSwapPhisWithoutLosingEither) {
    Block *before = AddBlock(), *header = AddBlock(), *latch = AddBlock();
    BlockAddEdge(before, header);
    BlockAddEdge(header, latch);
    BlockAddEdge(latch, header);
    IrInstruction* start = AddValue(before, Op::InputLoad);
    IrInstruction* a = AddValue(header, Op::Phi, {start, start});
    IrInstruction* b = AddValue(header, Op::Phi, {start, a});
    InstAddUse(a, 2, b, false, compiler);
    RunSsaExit(cfg);

    std::map<int, char> registers{{a->dest().number, 'a'}, {b->dest().number, 'b'}};
    for (const IrInstruction* copy : latch->insts) {
        if (copy->is(Op::Move))
            registers[copy->dest().number] = registers[copy->def(1)->dest().number];
    }
    EXPECT_EQ(registers[a->dest().number], 'b');
    EXPECT_EQ(registers[b->dest().number], 'a');
}

// A value crosses from one routine to another only through a phi at an entry or a copy at a return.
void ExpectWellFormed(Cfg* cfg) {
    std::map<const IrInstruction*, int> readers;
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        for (int i = 1; i <= inst->srcCount; ++i) {
            const IrInstruction* def = inst->def(i);
            ASSERT_TRUE(def && def->live()) << static_cast<int>(inst->op());
            ++readers[def];
            EXPECT_FALSE(inst->is(OpClass::VertexFetch) && def->is(Op::Anchor));
            const IrInstruction* at =
                inst->is(Op::Phi) ? BlockPhiSourceBlock(inst->block, i)->endInst : inst;
            if (def->block->subrEntry == at->block->subrEntry) {
                EXPECT_TRUE(InstDominates(def, at)) << static_cast<int>(inst->op());
            } else {
                EXPECT_TRUE(def->block->IsEntry() || inst->is(Op::MoveVariant));
            }
        }
    });
    for (auto [def, count] : readers) EXPECT_EQ(InstUseCount(def, cfg), count);
}

TEST(SsaForm, HoldsForRandomProgramsUpToScheduling) {
    test::CompilerSession session;
    session.input.optionBits.set(static_cast<int>(InterfaceBit::NoInlining));
    int checked = 0;
    session.UseTarget().beforeScheduling = [&](Cfg* cfg) {
        ExpectWellFormed(cfg);
        ++checked;
    };
    for (int seed = 0; seed < 150; ++seed) {
        session.Compile(il::RandomProgram(seed));
        ASSERT_FALSE(testing::Test::HasFailure()) << "seed " << seed;
    }
    EXPECT_GT(checked, 140);
}

}  // namespace
}  // namespace k17::sc
