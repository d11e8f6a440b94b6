// The steps of register assignment that lie outside its main file.
#pragma once

#include "backend/regalloc/graph.h"

namespace k17::sc {

// The values of Cfg::registerStage.
inline constexpr int kRegistersNumbered = 4;
inline constexpr int kRegistersCoalesced = 5;
inline constexpr int kRegistersColoured = 6;

// -1 for a destination that lies in no class.
int InstRegisterClass(const IrInstruction* inst, const Cfg* cfg);

// Keeps the physical registers that are addressed through an index from being given away.
void RegAssignBindIndexedRegisters(Cfg* cfg);

// For the retries of a target that can spill.

// A load that brings a spilled value back.
bool IsMoveWithFlag(const IrInstruction* inst);
// Marks the values that can be computed anew from constants.
void RegAssignMarkConstantSourced(Cfg* cfg);
void RegAssignMarkNoSpill(InterferenceGraph* graph);
// Shortens lifetimes by moving stores up and loads down.
void RegAssignFirstOverflow(Compiler* compiler);
// Frees the values above the budget from their physical registers, and gives the others their
// register numbers back.
void RegAssignDemotePrecoloured(Cfg* cfg, InterferenceGraph* graph, bool hadOverflowNodes,
                                int* budget);
void RenumberScratchSlots(Cfg* cfg);

}  // namespace k17::sc
