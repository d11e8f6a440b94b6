// Marks what the position, and the exports that travel with it, depend on: the scheduler gives that
// work precedence.
#include "core/ir.h"
#include "passes/passes.h"

namespace k17::sc {

void RunOutputDependenceMarking(Cfg* cfg) {
    PtrArray<IrInstruction*> pending(cfg->compiler->passArena());
    const auto mark = [&](IrInstruction* inst) {
        if (!inst || inst->has(InstFlag::OutputChain)) return;
        inst->flags0.set(InstFlag::OutputChain);
        inst->block->flags.set(BlockFlag::FeedsPosition);
        pending.push_back(inst);
    };
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (InstIsExport(inst) && IsSpecialRegKind(inst->classData.decl.kind)) mark(inst);
        if (inst->is(Op::AllocMemory)) inst->block->flags.set(BlockFlag::ExportsToMemory);
    });
    while (!pending.empty()) {
        const IrInstruction* inst = pending.pop();
        for (int i = 1; i <= inst->srcCount; ++i) mark(inst->def(i));
    }
}

}  // namespace k17::sc
