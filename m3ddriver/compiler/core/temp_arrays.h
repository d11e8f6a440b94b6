// Indexed temporary arrays: their numbers, sizes and declarations, and their placement in
// hardware registers.
#pragma once

#include "core/cfg.h"

namespace k17::sc {

int TempAlloc(Cfg* cfg);
int TempReserve(Cfg* cfg, int number);
void TempMarkInUse(Cfg* cfg, int number);
void TempFree(Cfg* cfg, int number);
void TempSetArraySize(Cfg* cfg, IrInstruction* decl, int size);
int TempArrayOffset(const Cfg* cfg, int count);
IrInstruction* TempArrayDecl(Cfg* cfg, int number, int offset, Compiler* compiler);
IrInstruction* ScratchTemp(Cfg* cfg);

// Both act only on a target with indexed temporaries. The first puts arrays into registers and
// answers whether it placed any; the second moves crowding inputs into an array.
bool TempPoolAssignArrays(Cfg* cfg);
void TempPoolLayout(Cfg* cfg);

}  // namespace k17::sc
