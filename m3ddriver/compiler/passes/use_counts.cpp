// Counts the uses of every value anew, and rebuilds the use lists while the program keeps them.
#include "core/ir.h"
#include "passes/passes.h"

namespace k17::sc {

void CfgRecountUses(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    const bool lists = cfg->has(CfgFlag::UseLists);
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        inst->useStamp = cfg->useBase;
        inst->uses = lists ? PtrArrayNew<IrInstruction*>(compiler->passArena()) : nullptr;
    });
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        for (int i = 1; i <= inst->srcCount; ++i) {
            IrInstruction* def = inst->def(i);
            if (!def || !def->live()) continue;
            InstCountUse(def, cfg);
            if (def->uses) def->uses->push_back(inst);
        }
    });
}

}  // namespace k17::sc
