// The control-flow and SSA passes between the front end and the back end, and their helpers.
#pragma once

#include <cstdint>

#include "core/cfg.h"

namespace k17::sc {

// Control flow, before SSA form.

void SplitCriticalEdges(Cfg* cfg, Block* entry, Block* exit);
// Cuts off the code behind a BREAK or CONTINUE, and whatever else cannot be reached.
void LowerBreaksToIfs(Cfg* cfg);
// Drops subroutines that nothing calls; aborts for an undefined or recursive one.
void OrderSubroutines(Cfg* cfg);
// Counts each loop's jumps and decides whether it needs the predicated form.
void LoopRestructure(Cfg* cfg);

// Regions.

// The nearest IF header, loop header or entry block around the block, or null.
Block* RegionFindHeader(Cfg* cfg, Block* block);
// The block that follows a mirror block's region.
Block* RegionAdvanceSimple(Block* block);
// Marks the listed instructions' definers and the conditions and blocks that control them, and so
// on upward. Empties both lists.
void PropagateMarkThroughControl(Cfg* cfg, PtrArray<IrInstruction*>* insts, InstFlag instFlag,
                                 PtrArray<Block*>* blocks, BlockFlag blockFlag);
// Removes an IF that does nothing; answers the block with which a walk of the list goes on.
Block* RemoveDeadLoops(Cfg* cfg, IfHeaderBlock* header);
void TargetProgramHook(Cfg* cfg);

// SSA form.

void RunSsaBuild(Cfg* cfg);
void RenameSsaValues(Cfg* cfg);
// After scheduling: numbers the values densely and turns phi sources into copies. The phis stay,
// as the definers that their users name.
void RunSsaExit(Cfg* cfg);
// Makes every use count exact, and every use list too while the program keeps them.
void CfgRecountUses(Cfg* cfg);

// Optimisation in SSA form.

// Removes the instructions, components and previous values that no effect depends on.
void RunLiveMarking(Cfg* cfg);
// Marks what the position depends on, so that it is scheduled first.
void RunOutputDependenceMarking(Cfg* cfg);
// Runs the target's fold and combine hooks, and stops keeping use lists.
void RunLatePasses(Cfg* cfg);

// A kill. The scheduler hurries it, and puts it ahead of the fetches.
bool IsPositionExportWrite(const IrInstruction* inst);
// The first source of `user` that reads `def`, or 0.
int SourceReading(const IrInstruction* user, const IrInstruction* def);
// The source reads the value in every component that the instruction writes.
bool OperandIsConstantEqual(const IrInstruction* inst, int source, float value);

// Optimisations that this compiler does not do: each leaves the program as it is.

inline void LoopFlatten(Cfg*) {}
inline void UnrollLoops(Cfg*) {}
inline void RunPhiChannelSplit(Cfg*) {}
inline void RunChannelRemap(Cfg*) {}
inline void RunSharedSourceMerge(Cfg*) {}
inline void RunOutputOrdering(Cfg*, int /*mode*/) {}
inline void SimplifyCfg(Cfg*) {}

}  // namespace k17::sc
