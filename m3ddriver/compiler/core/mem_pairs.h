// Pairing of chained local-memory stores to nearby addresses.
#pragma once

namespace k17::sc {

struct Compiler;
struct IrInstruction;

// An offset is -1 when the address has no constant part.
bool MemAddrIsConst(const IrInstruction* inst);
bool MemAddrBase(const IrInstruction* inst, IrInstruction** base);
int MemAddrOffset(const IrInstruction* inst);
bool CombineMemPair(IrInstruction* inst, Compiler* compiler);

}  // namespace k17::sc
