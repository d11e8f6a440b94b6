// The predicate mode that each instruction is encoded with: that of the region around its block,
// unless it must run in every lane.
#include "backend/emit/emit_support.h"

namespace k17::sc {

void InstSetPredicateMode(IrInstruction* inst, PredicateMode mode) {
    if (!inst->is(Op::Phi) && !InstIsLookedThrough(inst)) inst->predicateMode = mode;
}

void BlockSetPredicateModes(Block* block, PredicateMode mode) {
    for (IrInstruction* inst : block->insts) {
        if (inst->live() && !inst->is(Op::PredSetInv)) InstSetPredicateMode(inst, mode);
    }
}

PredicateMode EffectivePredicateMode(const IrInstruction* inst) {
    const bool never = inst->flags0.hasAny(InstFlag::NeverPredicated, InstFlag::Unpredicated);
    return never ? PredicateMode::None : inst->predicateMode;
}

}  // namespace k17::sc
