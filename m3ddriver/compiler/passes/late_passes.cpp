// The passes between SSA construction and the back end that work through the target's hooks, and
// the marking of what the position depends on.
#include "backend/backend.h"
#include "core/ir.h"
#include "model/target.h"
#include "passes/passes.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

int SourceReading(const IrInstruction* user, const IrInstruction* def) {
    for (int i = 1; i <= user->srcCount; ++i) {
        if (user->def(i) == def) return i;
    }
    return 0;
}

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

bool IsPositionExportWrite(const IrInstruction* inst) {
    return inst->is(OpClass::ScalarKill, OpClass::VectorKill) && inst->dest().kind == RegKind::KN;
}

bool OperandIsConstantEqual(const IrInstruction* inst, int source, float value) {
    TypedConstant read;
    if (!OperandLiteralValues(inst, source, inst->dest().mask, &read)) return false;
    // Zero has the same bits in every type.
    return read.asFloat() == value && (value == 0.0f || read.tag == LiteralTag::Float);
}

}  // namespace k17::sc
