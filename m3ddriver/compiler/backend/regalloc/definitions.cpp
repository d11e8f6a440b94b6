// Where values are defined: which registers carry one from block to block, and which instruction
// of a chain of partial writes wrote a component.
#include "backend/backend.h"
#include "core/ir.h"

namespace k17::sc {
namespace {

void MarkGlobal(Cfg* cfg, VReg* reg) {
    cfg->globalValues->set(reg->tempNumber);
    reg->vflags.set(VRegFlag::Global);
}

void MarkSources(Cfg* cfg, IrInstruction* inst, const BitVector* writtenHere) {
    for (int i = inst->srcCount; i >= 1; --i) {
        VReg* reg = inst->operand(i).reg;
        if (!reg) continue;
        if (reg->tempNumber >= 0) {
            const bool stored = i == 1 && inst->is(OpClass::Store, OpClass::StoreB);
            if (stored || !writtenHere->test(reg->tempNumber)) MarkGlobal(cfg, reg);
        } else if (reg->kind == RegKind::MEM) {
            cfg->memoryUsed = true;
            reg->vflags.set(VRegFlag::Global);
        }
    }
}

}  // namespace

void MarkGlobalValues(Cfg* cfg) {
    Compiler* compiler = cfg->compiler;
    const int bits = std::max(compiler->regSerial, compiler->tempCounter);
    cfg->globalValues = BitVectorNew(bits, compiler->irArena());
    BitVector* writtenHere = BitVectorNew(bits, compiler->passArena());

    Block* entry = nullptr;
    for (Block* block : cfg->blocks) {
        if (block->IsEntry() || block->IsSubrEntry()) entry = block;
        block->subrEntry = entry;
        BitVectorClear(writtenHere);
        for (IrInstruction* inst : block->insts) {
            if (!inst->live()) continue;
            MarkSources(cfg, inst, writtenHere);
            const VReg* dest = inst->dest().reg;
            if (inst->dstCount > 0 && !inst->has(InstFlag::ExportDest) && dest &&
                dest->tempNumber >= 0) {
                writtenHere->set(dest->tempNumber);
            }
        }
    }
    ArenaDelete(writtenHere);
}

bool ComponentDefinedAlongChain(const IrInstruction* inst, int component) {
    while (inst && inst->dest().mask[component] != Write::Result) inst = inst->previousValue();
    return inst != nullptr;
}

IrInstruction* FindComponentDefinition(IrInstruction* inst, int component, int* outComponent) {
    constexpr int kStoreChainSource = 3;
    *outComponent = component;
    while (inst && *outComponent < kComponents) {
        if (inst->dest().mask[*outComponent] != Write::Result) {
            const bool isStore = inst->is(OpClass::Store, OpClass::StoreB);
            inst = isStore ? inst->def(kStoreChainSource) : inst->previousValue();
        } else if (inst->live()) {
            return inst;
        } else if (inst->is(OpClass::Move)) {
            *outComponent = inst->operand(1).select[*outComponent];
            inst = inst->def(1);
        } else {
            break;
        }
    }
    return nullptr;
}

}  // namespace k17::sc
