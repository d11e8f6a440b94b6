// Walks over the structured regions of the graph, and the removal of an IF that does nothing.
#include "core/ir.h"
#include "model/target.h"
#include "passes/dominators.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

Block* PredecessorOutside(const Block* block) {
    return block->IsLoopHeader() ? BlockFirstPlainPred(block) : BlockPred(block, 0);
}

bool LeadsStraightTo(const Block* arm, const Block* footer) {
    return arm->empty() && BlockSuccCount(arm) == 1 && BlockSucc(arm, 0) == footer;
}

// A plain block in the place of a header or footer, with its instructions.
Block* PlainCopy(Cfg* cfg, Block* block) {
    Block* plain = block->Block::Clone();
    while (!block->empty()) {
        IrInstruction* inst = block->beginInst->Next();
        ListUnlink(inst);
        BlockAppendInst(plain, inst);
    }
    CfgInsertBlockBefore(cfg, block, plain);
    return plain;
}

}  // namespace

Block* RegionFindHeader(Cfg*, Block* block) {
    for (;;) {
        if (auto* ifFooter = BlockAs<IfFooterBlock>(block)) {
            block = ifFooter->header;
        } else if (auto* loopEnd = BlockAs<PostLoopFooterBlock>(block)) {
            block = loopEnd->header;
        }
        block = PredecessorOutside(block);
        if (!block || block->IsIfHeader() || block->IsLoopHeader() || block->IsEntry())
            return block;
    }
}

Block* RegionAdvanceSimple(Block* block) {
    while (Block* succ = BlockSucc(block, 0)) {
        if (succ->IsIfFooter() || succ->IsLoopFooter() || BlockAs<JumpBlock>(succ)) return succ;
        if (auto* branch = BlockAs<IfHeaderBlock>(succ)) {
            block = branch->footer;
        } else if (auto* loop = BlockAs<LoopHeaderBlock>(succ)) {
            block = loop->postFooter;
        } else {
            block = succ;
        }
    }
    return block;
}

void PropagateMarkThroughControl(Cfg* cfg, PtrArray<IrInstruction*>* insts, InstFlag instFlag,
                                 PtrArray<Block*>* blocks, BlockFlag blockFlag) {
    const auto markInst = [&](IrInstruction* inst) {
        if (!inst || inst->has(instFlag)) return;
        inst->flags0.set(instFlag);
        insts->push_back(inst);
    };
    const auto markBlock = [&](Block* block) {
        if (!block || block->flags.has(blockFlag)) return;
        block->flags.set(blockFlag);
        blocks->push_back(block);
    };

    while (!insts->empty() || !blocks->empty()) {
        if (!insts->empty()) {
            const IrInstruction* inst = insts->pop();
            markBlock(inst->block);
            for (int i = 1; i <= inst->srcCount; ++i) {
                markInst(inst->def(i));
                // Which source a phi takes depends on the branches that lead to it.
                if (inst->is(Op::Phi)) markBlock(BlockPhiSourceBlock(inst->block, i));
            }
            continue;
        }
        Block* header = RegionFindHeader(cfg, blocks->pop());
        markBlock(header);
        if (auto* branch = BlockAs<IfHeaderBlock>(header)) markInst(branch->condInst);
        if (auto* loop = BlockAs<LoopHeaderBlock>(header)) markInst(loop->setupInst);
    }
}

Block* RemoveDeadLoops(Cfg* cfg, IfHeaderBlock* header) {
    Block *thenBlock = header->thenBlock, *elseBlock = header->elseBlock, *footer = header->footer;
    // Once registers are assigned a phi is only a name, and its copies are gone from empty arms.
    const bool selects = cfg->has(CfgFlag::Ssa) && footer->beginInst->Next()->is(Op::Phi);
    if (selects || !LeadsStraightTo(thenBlock, footer) || !LeadsStraightTo(elseBlock, footer)) {
        return thenBlock;
    }

    const bool waits =
        header->condInst->has(InstFlag::Wait) || thenBlock->flags.has(BlockFlag::SerialiseFirst);
    InstRemove(header->condInst, false, cfg->compiler);
    Block* before = PlainCopy(cfg, header);
    Block* after = PlainCopy(cfg, footer);
    if (waits) after->flags.set(BlockFlag::SerialiseFirst);
    while (BlockHasPreds(header)) BlockRedirectSuccs(header->preds[0], header, before);
    BlockAddEdge(before, after);
    while (BlockHasSuccs(footer)) BlockRedirectPreds(footer->succs[0], footer, after);
    for (Block* block : {static_cast<Block*>(header), thenBlock, elseBlock, footer})
        BlockRemove(block);
    BuildDominatorTree(cfg);
    return after;
}

void TargetProgramHook(Cfg* cfg) { cfg->compiler->target->TargetIfCleanupHook(cfg, cfg->compiler); }

}  // namespace k17::sc
