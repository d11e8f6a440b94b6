// Operations on the graph of blocks: edges, dominators, regions, loop queries, and the lists of
// register definitions that SSA construction keeps per block.
#pragma once

#include "core/block.h"

namespace k17::sc {

// Edges. Positions count from 0, and the order of predecessors is that of phi sources.

void BlockAddEdge(Block* from, Block* to);  // Never twice.
void BlockRemoveEdge(Block* from, Block* to);
void BlockInsertOnEdge(Block* from, Block* to, Block* mid);
void BlockRedirectPreds(Block* block, Block* oldPred, Block* newPred);
void BlockRedirectSuccs(Block* block, Block* oldSucc, Block* newSucc);
void InsertBlockBetween(Block* pred, Block* old, Block* mid, Block* from);
void BlockReplacePred(Block* block, Block* old, Block* with);
void BlockReplaceSucc(Block* block, Block* old, Block* with);
// Bypasses a block. Until translation has ended, `pred` gets no edge to the exit block, although
// the exit block lists it.
bool BlockReplaceEdge(Block* block, Block* pred, Block* succ);
bool BlockMergeInto(Block* block, Block* pred, Block* succ);

// Null past the end.
inline Block* BlockSucc(const Block* b, int i) {
    return i < b->succs.size() ? b->succs[i] : nullptr;
}
inline Block* BlockPred(const Block* b, int i) {
    return i < b->preds.size() ? b->preds[i] : nullptr;
}
inline int BlockSuccCount(const Block* b) { return b->succs.size(); }
inline int BlockPredCount(const Block* b) { return b->preds.size(); }
inline bool BlockHasSuccs(const Block* b) { return !b->succs.empty(); }
inline bool BlockHasPreds(const Block* b) { return !b->preds.empty(); }
inline bool BlockHasManySuccs(const Block* b) { return b->succs.size() > 1; }
inline int BlockFindSucc(const Block* b, Block* succ) { return b->succs.find(succ); }
inline int BlockFindPred(const Block* b, Block* pred) { return b->preds.find(pred); }
// The phi source that belongs to a predecessor, or -1.
inline int BlockFindPred1(const Block* b, Block* pred) {
    const int position = BlockFindPred(b, pred);
    return position < 0 ? -1 : position + 1;
}
inline bool BlockHasEdge(Block* from, const Block* to) { return to->preds.contains(from); }
inline void BlockRemovePredAt(Block* b, int i) { PtrArrayRemoveAt(&b->preds, i); }
inline void BlockRemoveSuccAt(Block* b, int i) { PtrArrayRemoveAt(&b->succs, i); }
inline void BlockRemoveSuccBlock(Block* b, Block* succ) { PtrArrayRemove(&b->succs, succ); }
// The block that a source of the block's phis comes from: a predecessor, or a subroutine's caller.
Block* BlockPhiSourceBlock(Block* block, int source);
Block* BlockFirstUnvisitedSucc(const Block* block, int stamp);
Block* BlockFirstPlainPred(const Block* block);  // Or the entry block.
Block* BlockFirstPlainSucc(const Block* block);  // Or the exit block.

// Dominators and regions.

bool BlockDominates(const Block* dominator, const Block* block);
Block* BlockCommonAncestor(Block* a, Block* b);
Block* BlockFindEnclosingHeader(Block* block);
// Marks the dominator chain from a subroutine's exit up to its entry.
void BlockRegionMark(SubrEntryBlock* entry);
inline void BlockAddDomChild(Block* b, Block* child) { b->domChildren.push_back(child); }
inline void BlockAddFrontier(Block* b, Block* join) { b->domFrontier.push_back(join); }
inline bool BlockHasDomChildren(const Block* b) { return !b->domChildren.empty(); }
// While an IF is still open: the blocks that end its THEN and ELSE parts (without one, the header).
Block* RegionFirstExit(IfHeaderBlock* header);
Block* RegionLastExit(IfHeaderBlock* header);
// The IF holds nothing but a BREAK or a CONTINUE.
bool IfHeaderIsCondJump(const IfHeaderBlock* header, bool* isContinue);
bool IfIsSimpleDiamond(const IfHeaderBlock* header);
// For an IF header, also of its THEN, ELSE and footer blocks.
void BlockSetLoopDepth(Block* block, int depth);
// A wait owed where the block ends: the first word of whatever can run next waits. That is each
// successor, but along a loop's back edge the first block of the body; and the block after this
// one, which in a predicated branch is the other arm.
void BlockPassOnWait(Block* block);
void IfHeaderSetChained(IfHeaderBlock* header, IfHeaderBlock* previous);

// Each moves the value to the end of its list.
void BlockAddPartner(AnyBlock* block, IrInstruction* value);
void BlockAddPartner2(AnyBlock* block, IrInstruction* value);
void BlockRemoveChild(AnyBlock* block, IrInstruction* value);
void BlockSetChild(JumpTableBlock* block, int i, Block* target);
inline int BlockFindChild(const JumpTableBlock* b, Block* target) {
    return b->targets.find(target);
}
inline int BlockFindChild(const SubrEntryBlock* b, CallBlock* call) {
    return b->callers.find(call);
}

// Loops. The loop constant holds the count, the start and the step.

void LoopSetBounds(LoopHeaderBlock* loop, int step, int start);
IrInstruction* LoopCounterInst(const LoopHeaderBlock* loop, const IrInstruction* setup);
int LoopCounterValue(const LoopHeaderBlock* loop);
int LoopStartValue(const LoopHeaderBlock* loop);
int LoopStrideValue(const LoopHeaderBlock* loop);
int LoopTripEnd(const LoopHeaderBlock* loop);
bool LoopIsCounted(const LoopHeaderBlock* loop);
int BlockLoopConstNumber(const Block* block);

// Definitions, during SSA construction.

void BlockAddRegs(Block* block, VReg* reg, ValueRecord* value);
// Does nothing when the block already defines the register.
void BlockAddRegDef(Block* block, VReg* reg, ValueRecord* value);
// Pushes again the definitions that BlockRegisterLiveRegs noted.
void BlockReleaseRegs(Block* block);
void BlockPopRegs(Block* block);
void BlockRegisterLiveRegs(Block* block);

// Destroys a block that no edge reaches any more.
void BlockRemove(Block* block);
inline void BlockDelete(Block* /*owner*/, Block* block) { BlockUnlinkAndDelete(block); }

}  // namespace k17::sc
