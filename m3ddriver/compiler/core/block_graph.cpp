// Edges, dominator and region queries, loop constants, and the per-block definition lists.
#include "core/block_graph.h"

#include <cmath>
#include <string_view>

#include "core/cfg.h"
#include "core/value_record.h"

namespace k17::sc {
namespace {

void ReplaceEntry(PtrArray<Block*>* list, Block* old, Block* with) {
    if (const int index = list->find(old); index >= 0) (*list)[index] = with;
}

void AppendOnce(PtrArray<Block*>* list, Block* block) {
    if (!list->contains(block)) list->push_back(block);
}

bool IsPlain(const Block* block) { return std::string_view(block->KindName()) == "SIMPLE"; }

Block* OnlySucc(const Block* block) { return block->succs.size() == 1 ? block->succs[0] : nullptr; }

Block* EndOfStraightPath(Block* block) {
    while (block && BlockHasSuccs(block) && !block->IsBreak() && !block->IsContinue()) {
        if (auto* loop = BlockAs<LoopHeaderBlock>(block)) {
            block = loop->postFooter;
        } else if (auto* branch = BlockAs<IfHeaderBlock>(block)) {
            block = branch->footer;
        } else {
            block = block->succs[0];
        }
    }
    return block;
}

const LiteralRecord& LoopConstant(const LoopHeaderBlock* loop) {
    return LoopCounterInst(loop, loop->setupInst)->classData.literal;
}

// A component of the loop constant when it is known, else the bound that the header holds.
int LoopBound(const LoopHeaderBlock* loop, int component, std::int32_t stored) {
    const LiteralRecord& constant = LoopConstant(loop);
    if (constant.known(component)) return static_cast<int>(constant.components[component].value);
    if (loop->boundsKind == LoopBounds::Integer) return stored;
    const auto value = std::bit_cast<float>(stored);
    const bool usable = loop->boundsKind == LoopBounds::Float && std::fabs(value) < 0x1p31f;
    return usable ? static_cast<int>(value) : -1;
}

// A register with an empty stack cannot be listed yet, which spares most of the searching.
void ListRegister(Block* block, VReg* reg) {
    if (!reg->defStack.empty() && block->definedRegs.contains(reg)) return;
    block->definedRegs.push_back(reg);
}

}  // namespace

void BlockAddEdge(Block* from, Block* to) {
    if (BlockHasEdge(from, to)) return;
    from->succs.push_back(to);
    to->preds.push_back(from);
}

void BlockRemoveEdge(Block* from, Block* to) {
    PtrArrayRemove(&from->succs, to);
    PtrArrayRemove(&to->preds, from);
}

void BlockReplacePred(Block* block, Block* old, Block* with) {
    ReplaceEntry(&block->preds, old, with);
}

void BlockReplaceSucc(Block* block, Block* old, Block* with) {
    ReplaceEntry(&block->succs, old, with);
}

void BlockInsertOnEdge(Block* from, Block* to, Block* mid) {
    BlockReplaceSucc(from, to, mid);
    BlockReplacePred(to, from, mid);
    mid->preds.push_back(from);
    mid->succs.push_back(to);
}

void BlockRedirectPreds(Block* block, Block* oldPred, Block* newPred) {
    BlockReplacePred(block, oldPred, newPred);
    PtrArrayRemove(&oldPred->succs, block);
    AppendOnce(&newPred->succs, block);
}

void BlockRedirectSuccs(Block* block, Block* oldSucc, Block* newSucc) {
    BlockReplaceSucc(block, oldSucc, newSucc);
    PtrArrayRemove(&oldSucc->preds, block);
    AppendOnce(&newSucc->preds, block);
}

void InsertBlockBetween(Block* pred, Block* old, Block* mid, Block* from) {
    BlockRedirectSuccs(pred, old, mid);
    BlockAddEdge(from, old);
}

bool BlockReplaceEdge(Block* block, Block* pred, Block* succ) {
    if (succ->IsExit() && !block->compiler->cfg->has(CfgFlag::Translated)) {
        BlockRemoveSuccBlock(pred, block);
    } else {
        BlockReplaceSucc(pred, block, succ);
    }
    PtrArrayRemove(&block->preds, pred);
    BlockReplacePred(succ, block, pred);
    BlockRemoveSuccBlock(block, succ);
    return true;
}

bool BlockMergeInto(Block* block, Block* pred, Block* succ) {
    if (succ->idom == block) succ->idom = block->idom;
    BlockReplaceEdge(block, pred, succ);
    BlockRemove(block);
    return true;
}

Block* BlockPhiSourceBlock(Block* block, int source) {
    const auto* entry = BlockAs<SubrEntryBlock>(block);
    return entry ? entry->callers[source - 1] : block->preds[source - 1];
}

Block* BlockFirstUnvisitedSucc(const Block* block, int stamp) {
    for (Block* succ : block->succs) {
        if (succ->visitStamp != stamp) return succ;
    }
    return nullptr;
}

Block* BlockFirstPlainPred(const Block* block) {
    for (Block* pred : block->preds) {
        if (IsPlain(pred) || pred->IsEntry()) return pred;
    }
    return nullptr;
}

Block* BlockFirstPlainSucc(const Block* block) {
    for (Block* succ : block->succs) {
        if (IsPlain(succ) || succ->IsExit()) return succ;
    }
    return nullptr;
}

bool BlockDominates(const Block* dominator, const Block* block) {
    while (block && block != dominator) block = block->idom;
    return block != nullptr;
}

Block* BlockCommonAncestor(Block* a, Block* b) {
    for (; a && b; a = a->idom, b = b->idom) {
        if (BlockDominates(a, b)) return a;
        if (BlockDominates(b, a)) return b;
    }
    return nullptr;
}

Block* BlockFindEnclosingHeader(Block* block) {
    for (Block* up = block->idom; up && up != block->subrEntry; up = up->idom) {
        if (up->IsIfHeader() || up->IsLoopHeader()) return up;
        if (auto* ifFooter = BlockAs<IfFooterBlock>(up)) {
            up = ifFooter->header;
        } else if (auto* loopEnd = BlockAs<PostLoopFooterBlock>(up)) {
            up = loopEnd->header;
        }
    }
    return nullptr;
}

void BlockRegionMark(SubrEntryBlock* entry) {
    for (Block* block = entry->exitBlock; block && block != entry; block = block->idom) {
        block->flags.set(BlockFlag::RegionMark);
    }
    entry->flags.set(BlockFlag::RegionMark);
}

Block* RegionFirstExit(IfHeaderBlock* header) { return EndOfStraightPath(header->thenBlock); }

Block* RegionLastExit(IfHeaderBlock* header) {
    return header->elseBlock ? EndOfStraightPath(header->elseBlock) : header;
}

bool IfHeaderIsCondJump(const IfHeaderBlock* header, bool* isContinue) {
    *isContinue = false;
    const Block *thenBlock = header->thenBlock, *elseBlock = header->elseBlock;
    if (header->IsShortIf() || !thenBlock || !elseBlock) return false;
    if (!thenBlock->empty() || !elseBlock->empty() || OnlySucc(elseBlock) != header->footer) {
        return false;
    }
    const Block* jump = OnlySucc(thenBlock);
    if (!jump || !jump->empty()) return false;
    *isContinue = jump->IsContinue();
    return jump->IsBreak() || jump->IsContinue();
}

bool IfIsSimpleDiamond(const IfHeaderBlock* header) {
    const auto isArm = [](const Block* arm) {
        return arm && OnlySucc(arm) && OnlySucc(arm)->IsIfFooter() && arm->preds.size() == 1 &&
               arm->preds[0]->IsIfHeader();
    };
    return isArm(header->thenBlock) && isArm(header->elseBlock);
}

void BlockPassOnWait(Block* block) {
    for (Block* successor : block->succs) {
        // A loop's header runs once, before the loop: along the back edge the wait is owed where
        // the body starts again.
        const bool backEdge = block->IsLoopFooter() && successor->IsLoopHeader();
        if (Block* waits = backEdge ? successor->Next() : successor) {
            waits->flags.set(BlockFlag::SerialiseFirst);
        }
    }
    if (Block* next = block->Next()) next->flags.set(BlockFlag::SerialiseFirst);
}

void BlockSetLoopDepth(Block* block, int depth) {
    block->loopDepth = depth;
    auto* header = BlockAs<IfHeaderBlock>(block);
    if (!header) return;
    for (Block* part :
         {header->thenBlock, header->elseBlock, static_cast<Block*>(header->footer)}) {
        if (part) part->loopDepth = depth;
    }
}

void IfHeaderSetChained(IfHeaderBlock* header, IfHeaderBlock* previous) {
    header->chained = true;
    header->chainPrev = previous;
}

void BlockAddPartner(AnyBlock* block, IrInstruction* value) {
    BlockRemoveChild(block, value);
    block->partnersA.push_back(value);
}

void BlockAddPartner2(AnyBlock* block, IrInstruction* value) {
    PtrArrayRemoveAll(&block->partnersB, value);
    block->partnersB.push_back(value);
}

void BlockRemoveChild(AnyBlock* block, IrInstruction* value) {
    PtrArrayRemoveAll(&block->partnersA, value);
}

void BlockSetChild(JumpTableBlock* block, int i, Block* target) {
    *PtrArrayAt(&block->targets, i) = target;
}

void LoopSetBounds(LoopHeaderBlock* loop, int step, int start) {
    if (!IsOneOf(loop->boundsKind, LoopBounds::Integer, LoopBounds::Float)) return;
    loop->start = start;
    loop->step = step;
}

IrInstruction* LoopCounterInst(const LoopHeaderBlock* loop, const IrInstruction* setup) {
    const IrOperand& constant = setup->operand(1);
    return loop->compiler->cfg->has(CfgFlag::Ssa) ? constant.def : constant.reg->FirstDef();
}

int LoopCounterValue(const LoopHeaderBlock* loop) {
    return static_cast<int>(LoopConstant(loop).components[kX].value);
}

int LoopStartValue(const LoopHeaderBlock* loop) { return LoopBound(loop, kY, loop->start); }

int LoopStrideValue(const LoopHeaderBlock* loop) { return LoopBound(loop, kZ, loop->step); }

int LoopTripEnd(const LoopHeaderBlock* loop) {
    if (loop->boundsKind != LoopBounds::Integer) return -1;
    return static_cast<int>(loop->start + std::int64_t{LoopCounterValue(loop)} * loop->step);
}

bool LoopIsCounted(const LoopHeaderBlock* loop) {
    if (loop->usesKiConst) return false;
    const LiteralRecord& constant = LoopConstant(loop);
    const auto isInteger = [&](int c) {
        return constant.known(c) && constant.components[c].tag == LiteralTag::Integer;
    };
    const bool countSuffices = loop->isRep || !loop->loopFlagB;
    return isInteger(kX) && (countSuffices || (isInteger(kY) && isInteger(kZ)));
}

int BlockLoopConstNumber(const Block* block) {
    for (const IrInstruction* inst : block->insts) {
        if (!inst->live() || !inst->is(Op::LoopCounter)) continue;
        return inst->def(1) ? inst->def(1)->dest().number : inst->operand(1).number;
    }
    return 0;
}

void BlockAddRegs(Block* block, VReg* reg, ValueRecord* value) {
    ListRegister(block, reg);
    VRegCurrentDef(reg, block, value);
}

void BlockAddRegDef(Block* block, VReg* reg, ValueRecord* value) {
    if (block->definedRegs.contains(reg)) return;
    BlockAddRegs(block, reg, value);
    block->currentDefs.push_back(value->inst);
}

void BlockReleaseRegs(Block* block) {
    for (int i = 0; i < block->definedRegs.size(); ++i) {
        IrInstruction* def = block->currentDefs[i];
        ValueRecord* value = def->is(Op::Phi) ? InstEnsureValueRecord(def, block->compiler)
                                              : ValueRecordInit(def, block->compiler);
        VRegCurrentDef(block->definedRegs[i], block, value);
    }
}

void BlockPopRegs(Block* block) {
    for (int i = block->definedRegs.size() - 1; i >= 0; --i) VRegPopDef(block->definedRegs[i]);
}

void BlockRegisterLiveRegs(Block* block) {
    block->currentDefs.clear();
    for (VReg* reg : block->definedRegs) block->currentDefs.push_back(reg->defStack.back()->inst);
}

void BlockRemove(Block* block) {
    Cfg* cfg = block->compiler->cfg;
    cfg->blockIdBits->clear(block->idBit);
    CfgRenumberBlocks(cfg);
    BlockUnlinkAndDelete(block);
}

}  // namespace k17::sc
