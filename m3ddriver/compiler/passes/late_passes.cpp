// The passes between SSA construction and the back end that work through the target's hooks.
#include "backend/backend.h"
#include "core/ir.h"
#include "model/target.h"
#include "passes/passes.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

void FoldIntoUsers(IrInstruction* def, RewritePass* pass) {
    Compiler* compiler = def->compiler;
    if (def->uses->empty()) {
        compiler->target->TargetFoldHook(nullptr, 0, def, pass);
        return;
    }
    // A fold edits the use list.
    PtrArray<IrInstruction*> users(compiler->passArena());
    for (IrInstruction* user : *def->uses) users.push_back(user);
    for (IrInstruction* user : users) {
        const int source = user->live() && def->live() ? SourceReading(user, def) : 0;
        if (source != 0) compiler->target->TargetFoldHook(user, source, def, pass);
    }
}

}  // namespace

void RunLatePasses(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    RewritePass pass{cfg};
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (inst->is(OpClass::BlockBegin, OpClass::BlockEnd)) return;
        compiler->target->TargetCombineHook(inst, &pass);
        if (inst->live()) FoldIntoUsers(inst, &pass);
    });
    if (CompilerOption(compiler, Option::MergeInputDecls)) MergeInputDecls(cfg);
    compiler->target->TargetLatePassHook(cfg);
    cfg->flags.clear(CfgFlag::UseLists);
    CfgRecountUses(cfg);
}

}  // namespace k17::sc
