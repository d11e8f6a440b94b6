// Lets pixel inputs that use only part of a register share one.
#include "backend/backend.h"
#include "backend/outputs/declarations.h"

namespace k17::sc {
namespace {

bool IsCandidate(const IrInstruction* inst, const Cfg* cfg) {
    if (!inst->live() || !inst->is(Op::InputDecl) ||
        !IsOneOf(inst->classData.decl.kind, RegKind::PIVO, RegKind::INTEX)) {
        return false;
    }
    // No index lies both below and above a declared range, so relative addressing stops all
    // merging.
    const bool indexed = cfg->idxFlags.hasAny(IndexFlag::Interpolants, IndexFlag::Outputs);
    const int index = inst->classData.decl.index;
    if (indexed && !(index < cfg->rangeC.first && index > cfg->rangeC.last)) return false;
    return OperandMaskCount(inst) > 0 && OperandMaskCount(inst) < kComponents;
}

// Takes the first candidate and the later ones that fit beside it out of the list.
PtrArray<IrInstruction*> TakeMembers(PtrArray<IrInstruction*>* candidates) {
    PtrArray<IrInstruction*> members(candidates->arena);
    const Declaration lead = candidates->front()->classData.decl;
    int used = 0;
    for (IrInstruction* candidate : *candidates) {
        if (candidate->classData.decl.kind != lead.kind ||
            candidate->classData.decl.inputFlags != lead.inputFlags ||
            used + OperandMaskCount(candidate) > kComponents) {
            continue;
        }
        used += OperandMaskCount(candidate);
        members.push_back(candidate);
    }
    for (IrInstruction* member : members) PtrArrayRemove(candidates, member);
    return members;
}

void TurnIntoMove(IrInstruction* input, IrInstruction* merged, Swizzle select, Cfg* cfg) {
    const WriteMask mask = input->dest().mask;
    const int useCount = InstUseCount(input, cfg);
    PtrArray<IrInstruction*>* users = input->uses;
    InstRemove(input, false, cfg->compiler);
    InstReinit(input, Op::Move, cfg->compiler);
    input->dest() = {.number = input->serial, .kind = RegKind::R, .mask = mask};
    input->useStamp = cfg->useBase + useCount;
    input->uses = users;
    input->operand(1).select = select;
    InstAddUseIfTracked(input, 1, merged, cfg);
    BlockAppendInst(DeclarationBlock(cfg), input);
}

void Merge(const PtrArray<IrInstruction*>& members, Cfg* cfg) {
    const Declaration lead = members.front()->classData.decl;
    IrInstruction* merged = InstCreate(Op::InputDecl, cfg->compiler);
    merged->classData.decl.kind = lead.kind;
    merged->classData.decl.index = lead.index;
    merged->classData.decl.inputFlags = lead.inputFlags;
    merged->dest() = {.number = lead.index, .kind = lead.kind, .mask = WriteMask::None()};
    DeclarationBlock(cfg)->AddDeclaration(merged);

    int position = 0;
    for (IrInstruction* member : members) {
        Swizzle select = Swizzle::None();
        for (int c = 0; c < kComponents; ++c) {
            if (!DestWritesComponent(member, c)) continue;
            merged->dest().mask[position] = Write::Result;
            merged->operand(1).select[position] = c;
            merged->classData.decl.semantics[position] = member->classData.decl.semantics[c];
            merged->classData.decl.semantics[position].mode = Semantic::kModeDeclared;
            select[c] = position++;
        }
        TurnIntoMove(member, merged, select, cfg);
    }
    merged->useStamp = cfg->useBase + members.size();
}

}  // namespace

void MergeInputDecls(Cfg* cfg) {
    PtrArray<IrInstruction*> candidates(cfg->compiler->passArena());
    for (IrInstruction* inst : DeclarationBlock(cfg)->insts) {
        if (IsCandidate(inst, cfg)) candidates.push_back(inst);
    }
    PtrArraySort(&candidates, [](const IrInstruction* a, const IrInstruction* b) {
        return OperandMaskCount(a) < OperandMaskCount(b);
    });
    while (!candidates.empty()) {
        const PtrArray<IrInstruction*> members = TakeMembers(&candidates);
        if (members.size() > 1) Merge(members, cfg);
    }
}

}  // namespace k17::sc
