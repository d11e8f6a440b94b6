// The pool of hardware registers that register assignment draws on, and the register groups
// that the target asks for.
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

struct RegisterGroupRecord;
// Lets the target add the register groups of the program's stage.
void TargetLowerShaderInfo(Cfg* cfg, PtrArray<RegisterGroupRecord*>* groups);

}  // namespace k17::sc
