#include "model/sequence_builder.h"

namespace k17::sc {

Source Source::Floats(float x, float y, float z, float w) {
    const auto typed = [](float value) {
        return TypedConstant{LiteralTag::Float, std::bit_cast<std::uint32_t>(value)};
    };
    Source source(nullptr);
    source.immediate = {typed(x), typed(y), typed(z), typed(w)};
    return source;
}

Source Source::References(std::array<std::uint32_t, kComponents> ids) {
    Source source(nullptr);
    for (int c = 0; c < kComponents; ++c) source.immediate[c] = {LiteralTag::Reference, ids[c]};
    return source;
}

IrInstruction* SequenceBuilder::Emit(Op op, VReg* destination, WriteMask mask,
                                     std::initializer_list<Source> sources,
                                     std::initializer_list<VReg*> after) const {
    IrInstruction* inst = InstCreate(op, cfg_->compiler);
    InstSetOperand(inst, 0, destination);
    inst->dest().mask = mask;
    int i = 0;
    for (const Source& source : sources) {
        IrOperand& operand = inst->operand(++i);
        operand.select = source.select;
        if (source.reg) {
            InstSetOperand(inst, i, source.reg);
        } else {
            SetOperandImmediate(inst, cfg_, i, source.immediate);
        }
        operand.mods = source.mods;
    }
    for (VReg* reg : after) InstAppendSourceReg(inst, reg);
    BlockInsertBefore(before_->block, before_, inst);
    CfgRegisterInst(cfg_, inst);
    return inst;
}

VReg* SequenceBuilder::Compute(Op op, WriteMask mask, std::initializer_list<Source> sources,
                               bool clamp) const {
    VReg* result = Temp();
    Emit(op, result, mask, sources)->clamp = clamp;
    return result;
}

void RenameSource(IrInstruction* inst, int i, VReg* reg) {
    VReg* former = inst->operand(i).reg;
    InstSetOperand(inst, i, reg);
    if (!reg->uses.contains(inst)) reg->uses.push_back(inst);
    for (int j = 1; j <= inst->srcCount; ++j) {
        if (inst->operand(j).reg == former) return;
    }
    if (former) VRegRemoveUse(former, inst);
}

}  // namespace k17::sc
