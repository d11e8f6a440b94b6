// The rewrites and reports that the assembler needs while it encodes.
#pragma once

#include "backend/emit/assembler.h"
#include "core/ir.h"

namespace k17::sc {

void InstSetPredicateMode(IrInstruction* inst, PredicateMode mode);
// Leaves the inversion that starts an ELSE unpredicated.
void BlockSetPredicateModes(Block* block, PredicateMode mode);
// The mode that the word gets.
PredicateMode EffectivePredicateMode(const IrInstruction* inst);

// Makes the instruction write the register that RegPoolTakeRegister answered `record` for.
void SetScratchDest(IrInstruction* inst, int record, Cfg* cfg);
// The same register, but not the same mask.
void CopyDestRegister(IrInstruction* to, const IrInstruction* from);

// The hardware merges a partial write in place, so its previous value has to be in the same
// register. For the word that `first` begins, adds the copies that this takes. Answers the
// instruction with which encoding goes on.
IrInstruction* ResolveChainedOperands(EmitState* state, IrInstruction* first);

// Replaces an instruction that the hardware lacks by ones that it has, and answers the first of
// them; for any other instruction, answers that.
IrInstruction* ExpandForHardware(IrInstruction* inst, Compiler* compiler);

// The source's selectors as they apply to the register that it reads.
Swizzle FixLiteralSwizzle(const IrInstruction* inst, int source);

// Tells the driver of a constant register's use and value.
void RecordConstantDefinition(IrInstruction* definition, Assembler* assembler, Compiler* compiler);

}  // namespace k17::sc
