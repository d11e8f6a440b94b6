// Writes short fixed sequences of IR, before SSA form.
#pragma once

#include <array>
#include <initializer_list>

#include "core/ir.h"

namespace k17::sc {

// A register or an immediate, as a source.
struct Source {
    Source(VReg* named, Swizzle swizzle = Swizzle::Identity()) : reg(named), select(swizzle) {}

    static Source Floats(float x, float y, float z, float w);
    static Source Splat(float value) { return Floats(value, value, value, value); }
    // Values that the driver supplies when it loads the program, by their ids.
    static Source References(std::array<std::uint32_t, kComponents> ids);

    Source with(Modifier modifier) const {
        Source modified = *this;
        modified.mods.set(modifier);
        return modified;
    }

    VReg* reg;
    Swizzle select;
    Flags<Modifier> mods;
    LiteralValues immediate{};
};

class SequenceBuilder {
public:
    // The sequence goes at the end of the block, or in front of an instruction.
    SequenceBuilder(Cfg* cfg, Block* block) : cfg_(cfg), before_(block->endInst) {}
    SequenceBuilder(Cfg* cfg, IrInstruction* before) : cfg_(cfg), before_(before) {}

    VReg* Register(RegKind kind, int number = 0) const {
        return GetVReg(cfg_->regTable, kind, number);
    }
    VReg* Temp() const { return VRegNewTemp(cfg_->regTable); }

    // `after` names the registers whose writers the instruction must follow.
    IrInstruction* Emit(Op op, VReg* destination, WriteMask mask,
                        std::initializer_list<Source> sources,
                        std::initializer_list<VReg*> after = {}) const;
    // Computes into a new temporary.
    VReg* Compute(Op op, WriteMask mask, std::initializer_list<Source> sources,
                  bool clamp = false) const;

private:
    Cfg* cfg_;
    IrInstruction* before_;
};

// Makes source `i` name another register.
void RenameSource(IrInstruction* inst, int i, VReg* reg);

}  // namespace k17::sc
