// Walks over issue groups: runs of instructions that issue together, and so read before they write.
#pragma once

#include "core/ir.h"

namespace k17::sc {

struct IssueRun {
    IrInstruction* first;
    IrInstruction* last;

    // The live members that are no phis, in order.
    template <typename Visitor>
    void forEach(Visitor visit) const {
        for (IrInstruction* inst = first;; inst = inst->Next()) {
            if (inst->live() && !inst->is(Op::Phi)) visit(inst);
            if (inst == last) return;
        }
    }
};

inline IrInstruction* GroupStart(IrInstruction* inst) {
    while (inst->Prev() && inst->Prev()->has(InstFlag::GroupedWithNext)) inst = inst->Prev();
    return inst;
}

inline IrInstruction* GroupEnd(IrInstruction* inst) {
    while (inst->has(InstFlag::GroupedWithNext) && inst->Next()) inst = inst->Next();
    return inst;
}

template <typename Visitor>
void ForEachGroup(const Block* block, Visitor visit) {
    for (IrInstruction* first = block->insts.first(); first;) {
        const IssueRun group{first, GroupEnd(first)};
        first = group.last->Next();
        visit(group);
    }
}

template <typename Visitor>
void ForEachGroupBackward(const Block* block, Visitor visit) {
    for (IrInstruction* last = block->insts.last(); last;) {
        const IssueRun group{GroupStart(last), last};
        last = group.first->Prev();
        visit(group);
    }
}

}  // namespace k17::sc
