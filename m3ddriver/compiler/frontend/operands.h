// From IL operands to IR operands. An IR operand can name a register, pick its components, and take
// one negation and an absolute value; all else that an IL operand asks for becomes instructions
// before (sources) or after (destinations) the main one, and the operand's tokens are rewritten to
// the temporary in between.
#pragma once

#include "frontend/ir_emitter.h"

namespace k17::sc {

using LoopStack = PtrArray<LoopHeaderBlock*>;

// A vertex element some of whose components come from a system value instead of from the fetch.
struct FetchCorrection {
    int element = -1;
    WriteMask mask;
};

// ---- Sources ----

void TranslateSourceOperand(Cfg* cfg, InstList* pending, il::Token instruction, il::Token* group,
                            const LoopStack& loops, const FetchCorrection& correction);

// The part of TranslateSourceOperand that computes the modifiers an IR operand cannot carry.
void ExpandSourceModifiers(Emitter& emit, il::Token instruction, il::Token* group);
// Leaves a reduced source as a temporary without any modifier.
void MoveSourceToTemp(Cfg* cfg, il::Token* group, Block* block);
// Moves a group's selects onto source 1 of the instruction.
void ApplySourceSelects(il::Token* group, IrInstruction* inst);
// Enters one select in the two words; answers the constant that it stands for, else 0.
float ConstantSelectValue(il::Select select, int component, WriteMask* constants, Swizzle* reads);

// Each of these loads what the group names, and answers the register that holds it.
Reg LoadIndexedConstant(Emitter& emit, il::Token* group, const il::Token* indexToken);
Reg LoadArrayElement(Emitter& emit, il::Token* group);
Reg LoadArrayElement2D(Emitter& emit, il::Token* group, bool outputControlPoints);
Reg TranslateFetchOperand(Emitter& emit, il::Token* group, const FetchCorrection& correction);
Reg TranslateRelativeInputOperand(Emitter& emit, il::Token* group);
// `loopIndex` is the operand's index register when it is addressed by the loop counter.
Reg TranslateIndexedOperand(Emitter& emit, il::Token* group, const LoopStack& loops, Reg loopIndex);
Reg BuildIndexedLoad(Emitter& emit, const IlRegisterPart& addressing, int number,
                     il::RegisterType type, const LoopStack& loops, Reg loopIndex);
void IndexedFetchSource(Emitter& emit, const il::Token* indexGroup, int baseOffset, Reg result,
                        int countCode);

// ---- Addresses ----

inline constexpr int kLog2Components = 2;
inline constexpr int kComponentBytes = 4;
inline constexpr int kRegisterBytes = kComponents * kComponentBytes;

// The first selected component of an index register's group.
Source IndexSource(Cfg* cfg, const il::Token* indexGroup);
// `index` plus an offset, in the units of the register file: the global buffer counts components.
Source IndexOffset(Emitter& emit, il::RegisterType type, Source index, std::uint32_t offset);
// The constant address that a direct access to the register file uses.
Source DirectAddress(il::RegisterType type, std::uint32_t offset);
// A temporary with the index register of `part` plus its immediate.
Reg IndexPlusImmediate(Emitter& emit, const IlRegisterPart& part);
// The offset in bytes of the register that `part` names, in x.
Reg RegisterByteOffset(Emitter& emit, const IlRegisterPart& part);
// Moves an address that the Target cannot read with its selectors into a temporary first.
void LegaliseAddress(Emitter& emit, IrInstruction* access, int index);
void LoadAddressRegister(Emitter& emit, const il::Token* indexGroup);
// Defines an index register from the counter of the innermost loop.
void ReadLoopCounter(Emitter& emit, Reg index, const LoopStack& loops);
// Aborts unless the Target can encode memory registers, buffers, and returns inside flow.
void RequireExtendedIl(Cfg* cfg);

void EmitStage4ArrayBases(Cfg* cfg);
void EmitStage5ArrayBases(Cfg* cfg);

// A sampler, resource or constant-buffer number, past those of a stage merged in front.
int AddIndexedReserveA(Cfg* cfg, int number);
int AddIndexedReserveB(Cfg* cfg, int number);
int AddIndexedReserveC(Cfg* cfg, int number);

// ---- Destinations ----

// Aborts for a register that cannot be written, or not with this addressing.
void CheckDestination(Cfg* cfg, il::Token* group);
void TranslateDestination(Cfg* cfg, InstList* pending, il::Token instruction, il::Token* group,
                          const LoopStack& loops, int emitNumber);
// Applies what is left of the group's modifier (the group may be null) on top of `mask`. With
// `maskOverridesModes` the group can only take components away.
void TranslateDestMask(Cfg* cfg, const il::Token* group, IrInstruction* inst, WriteMask mask,
                       bool maskOverridesModes);
// Answers the second of its two instructions.
IrInstruction* EmitClampToUnitRange(Emitter& emit, Reg temp);

// The parts of TranslateDestination for generic outputs and for memory registers.
void ExpandOutput(Emitter& emit, il::Token* group, Reg output, WriteMask mask, int emitNumber);
void EmitStore(Emitter& emit, il::Token* group, WriteMask mask, const LoopStack& loops);

// ---- Operands by layout row ----

// What a macro program has said about the next operand.
struct PendingOperand {
    WriteMask mask;
    Swizzle select = Swizzle::Identity();
    bool maskOverridesModes = false;
};

enum class MacroWord : std::uint32_t;

bool IsLayoutWord(MacroWord word);
// Fills operand `index` from the IL operand that the word names. Moves that have to come first go
// into `block`; one that has to follow is the answer.
IrInstruction* TranslateOperandByLayout(Cfg* cfg, MacroWord word, int index, IlReader* reader,
                                        IrInstruction* inst, PendingOperand* pending, Block* block);

}  // namespace k17::sc
