// The tests on opcodes, and the maps from IL codes to those of the IR.
#include "frontend/code_maps.h"

#include "model/opcode_info.h"
#include "model/target.h"

namespace k17::sc {

void SetComponentCode(Cfg* cfg, il::RegisterType type, int component, unsigned code) {
    if (code > static_cast<unsigned>(DefaultMode::One)) return;
    auto& modes = type == il::RegisterType::Temp ? cfg->tempDefaults : cfg->otherDefaults;
    modes[component] = static_cast<DefaultMode>(code);
}

const MacroWord* SelectMacroVariant(unsigned relation, Compiler* compiler, bool flagged) {
    const std::span<const MacroVariants> rows = SetMacroVariants();
    if (relation >= rows.size()) return nullptr;
    if (!compiler->target->TargetFrontEndFlag(compiler)) return rows[relation].otherTargets;
    return flagged ? rows[relation].flagged : rows[relation].plain;
}

bool NoteDistinctValue(DistinctValues* recorder, int value) {
    if (recorder->first == -1) recorder->first = value;
    if (value == recorder->first) return false;
    if (recorder->second == -1) recorder->second = value;
    return true;
}

bool IsResourceQueryOpcode(const OpcodeInfo* info) {
    return IsOneOf(info->opcode, Op::ResourceQueryA, Op::BufferQuery, Op::ResourceQueryB);
}

bool IsExplicitLodVariantOpcode(const OpcodeInfo* info) {
    const Op op = info->opcode;
    return IsOneOf(op, Op::FetchB, Op::FetchE) || InRange(op, Op::FetchF, Op::FetchG) ||
           InRange(op, Op::IndexedFetchF, Op::IndexedFetchJ) ||
           InRange(op, Op::DoublyIndexedFetchF, Op::DoublyIndexedFetchJ);
}

Op ExplicitLodOpcodeFor(Op gradientSample) {
    switch (gradientSample) {
    case Op::FetchGradientsB:
        return Op::FetchF;
    case Op::IndexedFetchC:
        return Op::IndexedFetchD;
    case Op::IndexedFetchI:
        return Op::IndexedFetchH;
    default:
        return Op::FetchC;
    }
}

void SwapDestinationPairs(PtrArray<IrInstruction*>* insts) {
    const auto redirect = [](IrInstruction* inst, VReg* to) {
        VRegRemoveDef(inst->dest().reg, inst);
        InstSetOperand(inst, 0, to);
        VRegAddDef(to, inst);
    };
    for (int i = 0; i + 1 < insts->size(); i += 2) {
        IrInstruction* first = (*insts)[i];
        IrInstruction* second = (*insts)[i + 1];
        VReg* firstReg = first->dest().reg;
        redirect(first, second->dest().reg);
        redirect(second, firstReg);
        second->dest().mask = first->dest().mask;
    }
}

}  // namespace k17::sc
