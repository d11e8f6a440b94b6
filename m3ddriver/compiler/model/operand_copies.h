// Copies that the back end makes of operands which an instruction cannot read where they are.
#pragma once

#include "core/swizzle.h"
#include "model/equivalence_table.h"
#include "model/ir_opcodes.h"

namespace k17::sc {

struct Compiler;

// An instruction in no block that writes a new temporary.
IrInstruction* NewTempInstruction(Op op, CompSet written, Compiler* compiler);

// A move, in no block, of some components of a value into the same components of a new temporary.
IrInstruction* NewCopyOf(IrInstruction* value, CompSet components, Compiler* compiler);

// Makes a source read a copy, which takes over its modifiers; an equivalent in the table serves if
// there is one.
IrInstruction* CopySourceToTemp(IrInstruction* inst, int source, EquivalenceTable* equivalents,
                                Compiler* compiler);

// A scalar move of the literal zero, which the assembler makes without a constant port.
bool IsConstantCompareOp(const IrInstruction* inst);

}  // namespace k17::sc
