// Questions about an instruction's class and registers, and about the components it reads.
#pragma once

#include "core/instruction.h"

namespace k17::sc {

bool OpInfoIsKind55To61(const OpcodeInfo* info);  // Local-memory operations.
bool OpInfoIsTextureOp(const OpcodeInfo* info);   // Fetches with one more source.
bool OpInfoIsTextureOp2(const OpcodeInfo* info);  // Fetches with two more sources.
bool OpInfoIsProjected(const OpcodeInfo* info);
Op OpInfoBaseOpcode(const OpcodeInfo* info);
Op MapOpcodeToBase(Op op);

bool InstIsKind31To34Or45(const IrInstruction* inst);  // Declarations.
bool InstIsSampleOpcode(const IrInstruction* inst);    // Conditional selects.
bool InstIsMove(const IrInstruction* inst);            // Any ALU class.
bool InstIsKind38(const IrInstruction* inst);          // Fetches and memory accesses.
bool InstIsExport(const IrInstruction* inst);
// Gathers and combines, which passes look through to their sources.
bool InstIsLookedThrough(const IrInstruction* inst);
bool InstFlagTest(const IrInstruction* inst, int bit);
// Defines a value that needs a register.
bool InstWritesAllocatable(const IrInstruction* inst);
bool InstIsConstant(const IrInstruction* inst);
bool InstConstantComponent(const IrInstruction* inst, int c);
bool InstIsOutputA(const IrInstruction* inst);           // Copies a relatively indexed output.
bool InstIsOutputB(const IrInstruction* inst);           // Sets an address-relative index.
bool InstIsOutputC(const IrInstruction* inst);           // Loads from a constant window.
bool ValueIsOutput(const IrInstruction* inst);           // Indexes local memory.
bool InstIsSpecial181(const IrInstruction* inst);        // Opens a constant window.
bool InstIsPositionOutput(const IrInstruction* inst);    // Writes memory.
bool InstIsKind21Reg95(const IrInstruction* inst);       // Moves into an indexed shared register.
bool InstIsSamplerOrSpecial(const IrInstruction* inst);  // Writes a shared register.
bool InstWritesConstantComponent(const IrInstruction* inst);
bool InstIsPlainCopy(const IrInstruction* inst);  // No modifier, swizzle or indexing.
bool InstIsPlainTemp(const IrInstruction* inst);  // A plain move between temporaries.
bool InstReadsOwnSpecialReg(const IrInstruction* inst);
// An input declaration whose semantics the hardware has to be told.
bool InstIsInputLoad(const IrInstruction* inst, Compiler* compiler);
bool InstEncConstantOk(const IrInstruction* inst, Compiler* compiler, Swizzle select);
bool InstDominates(const IrInstruction* a, const IrInstruction* b);
bool OperandKindHasFlag7(const IrInstruction* inst, int i);
// The first source that feeds a component, or -1.
int InstSourceIndexOf(const IrInstruction* inst, int c);
// The first source that reads the local-memory queue, or 0.
int InstFindLdsQSource(const IrInstruction* inst);

bool IsScratchLoad(const IrInstruction* inst);  // Declares a temporary array.
bool IsOpcode295(const IrInstruction* inst);
bool IsOpcode272(const IrInstruction* inst);
bool IsMoveClass(const IrInstruction* inst);  // Loads from a temporary array.

// The links of a chain of local-memory accesses.
IrInstruction* InstChainNext(const IrInstruction* inst);
IrInstruction* InstChainLinkA(const IrInstruction* inst);
IrInstruction* InstChainLinkB(const IrInstruction* inst);
IrInstruction* InstChainLinkC(const IrInstruction* inst);
IrInstruction* InstChainLinkD(const IrInstruction* inst);

// Components written.

inline bool DestWritesComponent(const IrInstruction* inst, int k) {
    return inst->dest().mask.writes(k);
}
inline bool DestWritesW(const IrInstruction* inst) {
    return inst->dest().mask[kW] == Write::Result;
}
inline bool DestIsPartial(const IrInstruction* inst) {
    return MaskFirstUnwritten(inst->dest().mask) >= 0;
}
inline int OperandMaskCount(const IrInstruction* inst) {
    return MaskFromWriteMask(inst->dest().mask).count();
}
inline bool OperandMaskIsSingle(const IrInstruction* inst) {
    return MaskIsSingle(inst->dest().mask);
}
bool InstMasksOverlap(const IrInstruction* a, const IrInstruction* b);
// `to` takes the mask of `base`, overlaid with what `over` writes.
void DestMaskCombine(IrInstruction* to, const IrInstruction* base, const IrInstruction* over);

// Components read.

// The sources but for the previous value of a partial write, which comes last.
inline int OrdinarySourceCount(const IrInstruction* inst) {
    return inst->srcCount - (inst->has(InstFlag::PreviousValue) ? 1 : 0);
}
// Of sources 1 and 2, the one that is not `source`.
constexpr int OtherSource(int source) { return 3 - source; }
inline bool OperandSwizzleIsIdentity(const IrInstruction* inst, int i) {
    return SwizzleIsIdentityWhereUsed(inst->operand(i).select);
}
bool OperandReadsOnlyWritten(const IrInstruction* inst, int i);
bool OperandReadsOnlyUnwritten(const IrInstruction* inst, int i);
// Blanks the source selectors of every position that is not written.
void InstNormalizeMask(IrInstruction* inst);
// The selector positions of a source that are read when `written` is computed.
CompSet OperandComponentsRead(const IrInstruction* inst, int i, Cfg* cfg, WriteMask written);
// The components of a source's register that the wanted result components depend on.
CompSet OperandComponentsForMask(const IrInstruction* inst, int i, CompSet wanted, Cfg* cfg);
IrOperand* OperandRestrictToRead(IrInstruction* inst, int i, Cfg* cfg);
bool OperandFullyDefinedBy(const IrInstruction* inst, int i, const IrInstruction* def, Cfg* cfg);
CompSet ResourceCoordComponents(const Cfg* cfg, int slot);
CompSet FetchOperandComponents(const Cfg* cfg, const IrInstruction* inst);

}  // namespace k17::sc
