// Use lists and use counts, and the removal of instructions.
#include <algorithm>

#include "core/ir.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

template <typename Visitor>
void ForEachDefiner(const IrInstruction* inst, Visitor visit) {
    for (int i = 1; i <= inst->srcCount; ++i) {
        if (IrInstruction* def = inst->def(i)) visit(def);
    }
}

void LeaveUseList(IrInstruction* def, IrInstruction* user) {
    if (def->uses) PtrArrayRemove(def->uses, user);
}

// Keeps the entry block's declaration mark and the issue group in front valid.
void TakeOutOfBlock(IrInstruction* inst, Cfg* cfg) {
    const bool linked = inst->prev && inst->prev->next == inst;
    if (IrInstruction* before = linked ? inst->Prev() : nullptr) {
        if (cfg->entryBlock->declMark == inst) cfg->entryBlock->declMark = before;
        if (!inst->has(InstFlag::GroupedWithNext)) before->flags0.clear(InstFlag::GroupedWithNext);
    }
    inst->flags0.clear(InstFlag::Live);
    if (linked) ListUnlink(inst);
}

void ReleaseArrayNumber(const IrInstruction* inst, Cfg* cfg) {
    if (IsScratchLoad(inst)) TempFree(cfg, inst->dest().number);
}

// Gathers and combines exist only for their users, so they go with the last one.
void RemoveWithHelpers(IrInstruction* inst, bool lowerCounts, bool track, Compiler* compiler) {
    Cfg* cfg = compiler->cfg;
    // With use lists, InstRemove lowers the counts.
    if (lowerCounts && !cfg->has(CfgFlag::UseLists)) {
        ForEachDefiner(inst, [](IrInstruction* def) { --def->useStamp; });
    }
    InstRemove(inst, track, compiler);
    ForEachDefiner(inst, [&](IrInstruction* def) {
        if (InstIsLookedThrough(def) && def->live() && InstIsUnused(def, cfg)) {
            RemoveWithHelpers(def, true, track, compiler);
        }
    });
}

}  // namespace

void InstCountUse(IrInstruction* def, const Cfg* cfg) {
    def->useStamp = std::max(def->useStamp, cfg->useBase) + 1;
}

void InstAddUse(IrInstruction* user, int i, IrInstruction* def, bool track, Compiler* compiler) {
    if (IrInstruction* old = user->def(i); track && old) {
        LeaveUseList(old, user);
        --old->useStamp;
    }
    InstSetOperandDef(user, i, def, compiler);
    if (!track || !def) return;
    if (!def->uses) def->uses = PtrArrayNew<IrInstruction*>(compiler->passArena());
    def->uses->push_back(user);
    InstCountUse(def, compiler->cfg);
}

void InstAddUseByKind(IrInstruction* user, IrInstruction* def, bool track, Compiler* compiler) {
    InstAddUse(user, user->is(OpClass::LocalRead, OpClass::LocalReadPair) ? 2 : 1, def, track,
               compiler);
}

void InstAddUseKind3(IrInstruction* user, IrInstruction* def, bool track, Compiler* compiler) {
    InstAddUse(user, 3, def, track, compiler);
}

void InstAddUseIfTracked(IrInstruction* user, int i, IrInstruction* def, Cfg* cfg) {
    if (!cfg->has(CfgFlag::Ssa)) {
        InstSetOperand(user, i, def->dest().reg);
        CfgRegisterInst(cfg, user);
        return;
    }
    const bool track = cfg->has(CfgFlag::UseLists);
    InstAddUse(user, i, def, track, cfg->compiler);
    if (!track) InstCountUse(def, cfg);
}

void InstRemoveUse(IrInstruction* user, int i, Cfg* cfg) {
    const IrOperand& source = user->operand(i);
    if (!cfg->has(CfgFlag::Ssa)) {
        if (source.reg) VRegRemoveUse(source.reg, user);
    } else if (source.def) {
        --source.def->useStamp;
    }
}

void InstUnhookSources(IrInstruction* inst, Cfg* cfg) {
    if (!cfg->has(CfgFlag::UseLists)) return;
    ForEachDefiner(inst, [inst](IrInstruction* def) { LeaveUseList(def, inst); });
}

void InstDropSourceUses(IrInstruction* inst, Cfg* cfg) {
    if (!cfg->has(CfgFlag::UseLists)) return;
    ForEachDefiner(inst, [](IrInstruction* def) { --def->useStamp; });
}

void InstDetachSources(IrInstruction* inst, Cfg* cfg) {
    InstUnhookSources(inst, cfg);
    InstDropSourceUses(inst, cfg);
}

int InstUseCount(const IrInstruction* inst, const Cfg* cfg) {
    return std::max(inst->useStamp - cfg->useBase, 0);
}

bool InstIsUnused(const IrInstruction* inst, const Cfg* cfg) {
    return InstUseCount(inst, cfg) == 0;
}

bool InstHasOneUse(const IrInstruction* inst, const Cfg* cfg) {
    return InstUseCount(inst, cfg) == 1;
}

bool InstHasSoleUse(const IrInstruction* inst, const Cfg* cfg) {
    return InstHasOneUse(inst, cfg) && !inst->has(InstFlag::OutputChain);
}

void InstUnlink(IrInstruction* inst) {
    ListUnlink(inst);
    inst->flags0.clear(InstFlag::Live);
}

void InstRemove(IrInstruction* inst, bool track, Compiler* compiler) {
    if (inst->is(OpClass::ConstantLoad)) return InstRemoveConstantLoad(inst, track, compiler);
    ReleaseArrayNumber(inst, compiler->cfg);
    InstDetachSources(inst, compiler->cfg);
    TakeOutOfBlock(inst, compiler->cfg);
}

void InstRemoveKeepCounts(IrInstruction* inst, Compiler* compiler) {
    Cfg* cfg = compiler->cfg;
    if (inst->is(OpClass::ConstantLoad)) {
        return InstRemove(inst, cfg->has(CfgFlag::UseLists), compiler);
    }
    ReleaseArrayNumber(inst, cfg);
    InstUnhookSources(inst, cfg);
    TakeOutOfBlock(inst, cfg);
}

void InstRemoveConstantLoad(IrInstruction* inst, bool, Compiler* compiler) {
    const RegKind kind = inst->dest().kind;
    if (IsOneOf(kind, RegKind::C, RegKind::ENC)) return;
    if (kind == RegKind::K) LiteralPoolRemove(compiler->cfg->regTable, inst);
    TakeOutOfBlock(inst, compiler->cfg);
}

bool InstRemoveIfUnused(IrInstruction* inst, Compiler* compiler, bool track) {
    if (!InstIsUnused(inst, compiler->cfg) || inst->has(InstFlag::Keep)) return false;
    RemoveWithHelpers(inst, !track, track, compiler);
    return true;
}

void InstReleaseUse(IrInstruction* inst, Compiler* compiler) {
    --inst->useStamp;
    InstRemoveIfUnused(inst, compiler, false);
}

}  // namespace k17::sc
