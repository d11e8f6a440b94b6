// The passes and services of the back end that the rest of the compiler calls.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/reg_kinds.h"

namespace k17::sc {

class Target;
struct Cfg;
struct Compiler;
struct IrInstruction;
struct OpcodeInfo;
struct ValueRecord;

// ---- Passes ----

// Marks the registers that some block reads before it writes them, and gives each block its
// subrEntry.
void MarkGlobalValues(Cfg* cfg);
void MergeInputDecls(Cfg* cfg);
void RunInstructionPacking(Cfg* cfg);
void RunStageOutputHooks(Cfg* cfg);
void RunScheduler(Cfg* cfg);
// Optional steps before scheduling: shorter chains of sums and products, and an order that needs
// fewer registers.
void RunTreeHeightReduction(Cfg* cfg);
void RebalanceAllBlocks(Cfg* cfg);
// Wants `def` set on every source, a previous-value source on every partial write, and temporaries
// numbered from 0 up to the compiler's allocation counter.
void RunRegisterAssignment(Cfg* cfg);
// Stores the image with the compiler, and its length in dwords in `lengthSlot`.
void EmitProgram(Cfg* cfg, int* lengthSlot, int stageIndex);

// ---- Chains of partial writes ----

bool ComponentDefinedAlongChain(const IrInstruction* inst, int component);
// The live instruction that defines `component` of inst's destination, looking through partial
// writes and removed moves; null when there is none.
IrInstruction* FindComponentDefinition(IrInstruction* inst, int component, int* outComponent);

// ---- Registers and issue groups ----

bool IsPlainMove(const IrInstruction* inst);
int InstDestPhysReg(Cfg* cfg, const IrInstruction* inst);
bool IsSequencedClass(const IrInstruction* inst);
bool IsSchedulingBarrier(const IrInstruction* inst, Compiler* compiler);
// A fetch with an explicit level of detail.
bool IsListedLatencyOpcode(const OpcodeInfo* info);
// The first and the last of the instructions that must stay together with `inst`.
IrInstruction* RegAssignSkipToAnchor(IrInstruction* inst);
IrInstruction* RegAssignSkipToGroupEnd(IrInstruction* inst);

void LivenessFreeBlockSets(Cfg* cfg);

int UnionFindRoot(int node, int* parents);
inline void UnionFindSetParent(int root, int child, int* parents) { parents[child] = root; }

// ---- Inputs and outputs ----

void AssignPixelInputs(Target* target, Cfg* cfg);
int InputColourIndex(RegKind kind, int index);
int OutputRegisterIndex(int semanticType, int semanticIndex);
// Looks for an export that no program of this GPU has.
inline bool ReturnZeroOut(Cfg*, int, int, int* out) {
    *out = 0;
    return false;
}

struct ExportRecord;
enum class ExportClass : std::int32_t { Other, General, Colour, Fog };

void ClassifyExport(Cfg* cfg, ValueRecord* record);
void RenumberExportRegisters(Cfg* cfg, ExportClass kindClass, PtrArray<ExportRecord*>* exports);
void PackExports(Cfg* cfg, ExportClass kindClass, PtrArray<ExportRecord*>* exports);

}  // namespace k17::sc
