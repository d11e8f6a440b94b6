// Some GPUs load float constants in aligned windows, of which a group of instructions has only a
// few.
#pragma once

#include <span>

#include "core/instruction.h"

namespace k17::sc {

class MachineModel;

// The narrowest window that serves a constant load.
ConstantWindow WindowFor(const IrInstruction* load);

// True when the window holds the load's constant, if need be after growing to twice its size, and
// is of its bank.
bool WindowServes(ConstantWindow* window, const IrInstruction* load, MachineModel* model);

// The window to claim for a load that none serves, or -1.
int WindowToClaim(std::span<const ConstantWindow> windows, const IrInstruction* load,
                  const Compiler* compiler);

// Whether one of the windows serves the load or can be claimed for it, which is then done.
bool ConstantWindowFits(MachineModel* model, const IrInstruction* load,
                        std::span<ConstantWindow> windows);

}  // namespace k17::sc
