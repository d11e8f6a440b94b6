// What the expansions of both stages share. They run before SSA form.
#pragma once

#include "core/ir.h"
#include "frontend/ir_emitter.h"

namespace k17::sc {

inline Emitter EmitterBefore(Cfg* cfg, IrInstruction* inst) { return {cfg, inst->Prev()}; }

// Makes source `i` name another register.
void RenameSource(IrInstruction* inst, int i, VReg* reg);

}  // namespace k17::sc
