// The hardware register pool, and the indexed temporary arrays that may be placed in it.
#pragma once

#include <cstdint>

#include "core/cfg.h"

namespace k17::sc {

// Changing a register outside the pool aborts the compile; asking about one answers false.
void RegPoolMarkUsed(Cfg* cfg, int reg);
void RegPoolMarkFree(Cfg* cfg, int reg);
bool RegPoolIsFree(const Cfg* cfg, int reg);
bool RegPoolWithhold(Cfg* cfg, int reg);
void RegPoolRelease(Cfg* cfg, int reg);
bool RegPoolIsAssignable(const Cfg* cfg, int reg);
int RegPoolCountUsedInClass(const Cfg* cfg, int regClass);
int RegPoolCountUsed(const Cfg* cfg);
// Takes the register behind those in use; answers the number of its record in `tempReg`.
int RegPoolTakeRegister(Cfg* cfg, int regClass);
// The node number of a new temporary of kTempClass, which is also added to `*virtualCount`.
int RegPoolNewTemp(Cfg* cfg, std::int32_t* virtualCount);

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

// Pairing of local-memory stores. An offset is -1 when the address has no constant part.
bool MemAddrIsConst(const IrInstruction* inst);
bool MemAddrBase(const IrInstruction* inst, IrInstruction** base);
int MemAddrOffset(const IrInstruction* inst);
bool CombineMemPair(IrInstruction* inst, Compiler* compiler);

struct RegisterGroupRecord;
// Lets the target add the register groups of the program's stage.
void TargetLowerShaderInfo(Cfg* cfg, PtrArray<RegisterGroupRecord*>* groups);
void TargetFinishProgram(Cfg* cfg);

}  // namespace k17::sc
