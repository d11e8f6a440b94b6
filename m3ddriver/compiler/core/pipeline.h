// The steps of a compile that the core itself performs, from the tokens to the scheduler's input.
#pragma once

#include "core/cfg.h"

namespace k17::sc {

struct CompileInput;
struct IlReader;

// One attempt: every pass, for each program of the input.
void CompilerRunPasses(Compiler* compiler, CompileInput* input);
// Empties the pass arena, and forgets the use lists and value records that lay in it.
void CfgReleasePassArena(Cfg* cfg);
void RunSourceForwarding(Cfg* cfg);

// The front end and the set-up of the stage.
void CfgBuildFromIl(Cfg* cfg, IlReader* reader);
// Aborts without a position export, and completes a partial one with (0, 0, 0, 1).
void CfgCheckPositionExport(Target* target, IrInstruction* position, Cfg* cfg, Compiler* compiler);
void CfgPixelPrologue(Cfg* cfg);
void CfgPixelEzsExpand(Cfg* cfg);
void CfgSplitExports(Cfg* cfg);
// Groups the vertex fetches that share an index.
void CfgLowerInputs(Cfg* cfg);
// Leaves the sources with their definers alone.
void CfgDropRegisters(Cfg* cfg);

// Makes partial writes and memory accesses read what they follow, and expands indexed outputs.
void CfgExpandIndexedOutputs(Cfg* cfg);
void CfgAssignIndexRangesA(Cfg* cfg);
void CfgAssignIndexRangesB(Cfg* cfg);
void CfgAssignIndexRangesC(Cfg* cfg);
void CfgApplyIndexBases(Cfg* cfg);

// The epilogue.
void CfgFinalizeOutputs(Cfg* cfg);
void CfgLowerOutputsPerTarget(Cfg* cfg);
void CfgFinalize(Cfg* cfg);
void CfgInsertBarriers(Cfg* cfg);
void CfgMakeFinalInst(Cfg* cfg, int exportCount);
void CfgMakeEntryFinalInst(Cfg* cfg);
void CfgCombinePosition(Cfg* cfg, IrInstruction* position, IrInstruction* pointSize);

// Export lowering. A plan is a Swizzle that may also ask for kSelectZero or kSelectOne.
void CfgLowerExport(Cfg* cfg, IrInstruction* finalInst, IrInstruction* exportInst);
void CfgLowerExportChain(Cfg* cfg, IrInstruction* finalInst, IrInstruction* exportInst);
IrInstruction* CfgMakeExportMove(Cfg* cfg, IrInstruction* source, IrInstruction* finalInst,
                                 RegKind kind, int number, Swizzle plan);
bool CfgExportCanRead(IrInstruction* producer, Swizzle plan, Compiler* compiler);
bool CfgProducerFits(IrInstruction* producer, Compiler* compiler);
void CfgFoldExportScale(Cfg* cfg, IrInstruction* inst);

// The chains of memory outputs of the geometry stage.
bool CfgSimplifyOutputChain(Cfg* cfg, int index);
IrInstruction* CfgFindMemOutput(Cfg* cfg, int index);
IrInstruction* CfgChainFindStop(Cfg* cfg, IrInstruction* inst, int source);
bool CfgChainShortcut(Cfg* cfg, IrInstruction* inst, int source);
void CfgChainRemoveLinks(Cfg* cfg, IrInstruction* inst, int source);

}  // namespace k17::sc
