// Lets the instructions of a block share the copies that are made for them.
#pragma once

#include <array>

namespace k17::sc {

struct IrInstruction;

// Filled from the front; the first null entry ends it.
using EquivalenceTable = std::array<IrInstruction*, 32>;

// An instruction of the table that computes the same; else `inst`, which is entered while there is
// room.
IrInstruction* FindEquivalentInstruction(EquivalenceTable* table, IrInstruction* inst);

}  // namespace k17::sc
