// Where fetches were hoisted out of one arm of an IF, the other arm's MIRROR block keeps the values
// that they read alive.
#include "backend/regalloc/liveness.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

bool DropStaleValues(PtrArray<IrInstruction*>* values) {
    const auto stale = [](const IrInstruction* inst) { return !inst->live() || !IsValue(inst); };
    const int before = values->size();
    values->count =
        static_cast<int>(std::remove_if(values->begin(), values->end(), stale) - values->begin());
    return values->size() != before;
}

// Steps upward over whole constructs.
const IfHeaderBlock* EnclosingIf(const Block* from) {
    Block* block = BlockPred(from, 0);
    while (block && !block->IsIfHeader()) {
        if (auto* footer = BlockAs<IfFooterBlock>(block)) {
            block = BlockPred(footer->header, 0);
        } else if (auto* after = BlockAs<PostLoopFooterBlock>(block)) {
            block = BlockFirstPlainPred(after->header);
        } else {
            block = block->IsLoopHeader() ? BlockFirstPlainPred(block) : BlockPred(block, 0);
        }
    }
    return static_cast<IfHeaderBlock*>(block);
}

void CollectBarrierSources(AnyBlock* any, const Block* block) {
    for (IrInstruction* inst : block->insts) {
        if (!inst->live() || !IsSchedulingBarrier(inst, any->compiler)) continue;
        for (int i = 1; i <= inst->srcCount; ++i) {
            IrInstruction* def = inst->def(i);
            if (!IsValue(def)) continue;
            if (def->block == any) {
                BlockAddPartner2(any, def);
            } else if (BlockDominates(def->block, any)) {
                BlockAddPartner(any, def);
            }
        }
    }
}

// Looks at the region's own blocks, not at the constructs inside it.
void RefillValues(AnyBlock* any) {
    const IfHeaderBlock* header = EnclosingIf(any);
    Block* block = BlockSucc(any, 0);
    while (block && !(header && block == header->footer) && !block->IsBreak() &&
           !block->IsContinue()) {
        if (auto* inner = BlockAs<IfHeaderBlock>(block)) {
            block = BlockSucc(inner->footer, 0);
        } else if (auto* loop = BlockAs<LoopHeaderBlock>(block)) {
            block = loop->postFooter;
        } else {
            CollectBarrierSources(any, block);
            block = BlockSucc(block, 0);
        }
    }
}

void AddValues(BitVector* set, const PtrArray<IrInstruction*>& values) {
    for (const IrInstruction* value : values) {
        if (value->live() && !value->is(OpClass::Gather)) {
            AddToLane(set, NodeOf(value), WrittenComponents(value));
        }
    }
}

}  // namespace

void AddMirroredUses(MirrorBlock* mirror) {
    AnyBlock* any = mirror->any;
    const bool outsideChanged = DropStaleValues(&any->partnersA);
    const bool ownChanged = DropStaleValues(&any->partnersB);
    if (outsideChanged || ownChanged) RefillValues(any);

    AddValues(mirror->liveIn(), any->partnersA);
    AddValues(mirror->liveIn(), any->partnersB);
    const Block* after = RegionAdvanceSimple(mirror);
    if (after && after->liveDef()) AddValues(after->liveDef(), any->partnersB);
}

}  // namespace k17::sc
