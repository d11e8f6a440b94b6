// Records the copies made in a block, and finds one that can serve again.
#include "model/equivalence_table.h"

#include "core/instruction.h"

namespace k17::sc {
namespace {

bool SameSource(const IrInstruction* a, const IrInstruction* b, int i) {
    return a->def(i) == b->def(i) && a->operand(i).select == b->operand(i).select &&
           InstOperandNegated(a, i) == InstOperandNegated(b, i) &&
           InstOperandAbsolute(a, i) == InstOperandAbsolute(b, i);
}

bool Equivalent(const IrInstruction* a, const IrInstruction* b) {
    if (a->op() != b->op() || a->clamp != b->clamp || a->shift != b->shift ||
        a->dest().mask != b->dest().mask)
        return false;
    for (int i = 1; i <= a->srcCount; ++i) {
        if (!SameSource(a, b, i)) return false;
    }
    return true;
}

}  // namespace

IrInstruction* FindEquivalentInstruction(EquivalenceTable* table, IrInstruction* inst) {
    for (IrInstruction*& entry : *table) {
        if (!entry) entry = inst;
        if (Equivalent(entry, inst)) return entry;
    }
    return inst;
}

}  // namespace k17::sc
