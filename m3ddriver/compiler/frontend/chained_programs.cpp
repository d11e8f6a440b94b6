// Two stages compiled as one program: the outputs of the first become values that the second reads
// through the Cfg's export slots.
#include "core/temp_arrays.h"
#include "frontend/translator.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

// The first program's outputs are numbered from here, clear of those of the second.
constexpr int kFirstChainedExport = 32;

// Takes the first program's generic exports out of the program.
template <typename Visitor>
void TakeExports(Cfg* cfg, Visitor visit) {
    for (int i = 0; i < cfg->instVector.size();) {
        IrInstruction* inst = cfg->instVector[i];
        const int slot = inst->classData.decl.index - kFirstChainedExport;
        if (!inst->live() || !IsMoveLikeInst(inst) || slot < 0) {
            ++i;
            continue;
        }
        if (slot >= kExportSlots) CompilerAbort(cfg->compiler, Status::BadProgram);
        visit(inst, slot);
        CfgRemoveInst(cfg, inst);
        InstRemove(inst, false, cfg->compiler);
    }
}

void PassInRegisters(Cfg* cfg) {
    TakeExports(cfg, [&](const IrInstruction* inst, int slot) {
        const Reg value(inst->operand(1));
        cfg->il.exportSlots[slot] =
            BuildInst(cfg, Op::Move, value.Masked(WriteMask::None()), {value});
    });
}

void StoreIndexedOutputs(Cfg* cfg, Reg array) {
    ForEachInstruction(cfg, [&](IrInstruction* inst) {
        if (inst->dest().kind != RegKind::ORI) return;
        Emitter emit(cfg, inst->Prev());
        const Reg address = emit.Value(Op::Move, {SourceOf(inst->operand(inst->srcCount))});
        emit(Op::Store, array.Masked(inst->dest().mask), {SourceOf(inst->operand(1)), address[kX]});
        InstRemove(inst, false, cfg->compiler);
    });
}

// Outputs that are written by index need an array.
void PassThroughMemory(Translator& t) {
    Cfg* cfg = t.cfg;
    const Reg array(RegKind::SMB, TempAlloc(cfg));
    (*cfg->arraySizes)[array.number] = kExportSlots;
    cfg->idxFlags.clear(IndexFlag::Outputs, IndexFlag::RangeCSet);
    cfg->flags.set(CfgFlag::ExportsThroughMemory);

    StoreIndexedOutputs(cfg, array);
    TakeExports(cfg, [&](const IrInstruction* inst, int slot) {
        const IrOperand& value = inst->operand(1);
        if (value.reg->defs.empty()) return;
        t.emitter()(Op::Store, array.Masked(inst->dest().mask), {SourceOf(value), Int(slot)});
    });
    for (int slot = 0; slot < kExportSlots; ++slot) {
        cfg->il.exportSlots[slot] = BuildInst(cfg, Op::Load, NewTemp(cfg), {array, Int(slot)});
    }
}

}  // namespace

void JoinChainedPrograms(Translator& t) {
    if (t.cfg->has(CfgFlag::ExportsThroughMemory) || t.cfg->idxFlags.has(IndexFlag::Outputs)) {
        PassThroughMemory(t);
    } else {
        PassInRegisters(t.cfg);
    }
}

}  // namespace k17::sc
