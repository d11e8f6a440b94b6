// Value numbering and the rewrite rules: what the SSA passes, the opcode hooks and the back end
// call. Everything here works on SSA form and keeps use counts (and use lists, while the Cfg has
// them) exact.
#pragma once

#include <cstdint>

#include "core/value_record.h"

namespace k17::sc {

// ---- Value records ----

// A record's `values` are value numbers: equal numbers are equal values. Its `results` are the bit
// patterns of the components known at compile time, and this for the others. Its `scratch` names
// the source that a component merely copies, if a rule found one.
inline constexpr std::uint32_t kUnresolvedChannel = 0x7ffffffe;

void ValueInitHashKeys(Compiler* compiler);

// SSA renaming calls these two, in this order, on each instruction once all its sources have their
// definers. The first may rewrite the instruction in place and answers whether it did; the second
// numbers its result.
bool ValueSimplifyOperands(ValueRecord* record);
void ValueRecordCommit(ValueRecord* record);

// Fills in the constants that the instruction's sources already determine.
void VnRecordLoadSources(ValueRecord* record);
// Numbers the records first to last - 1 of an array.
void ValueRewriteUses(Cfg* cfg, int first, int last, ValueRecord** records);
// Forgets the values of the components that the instruction does not write.
void ValueRecordWriteMask(ValueRecord* record);

bool VnRuleByOpcode(ValueRecord* record);

// Takes the last entry off a list.
template <typename T>
void ValueCopyList(PtrArray<T>* list, T* out) {
    *out = list->pop();
}

// ---- Rules behind the opcodes' hooks; each answers whether it succeeded ----

// Turns an instruction whose sources are all known into a move of a literal.
bool VnFoldToConstant(IrInstruction* inst, Compiler* compiler);

bool VnFoldAddNegatedSelf(ValueRecord* record);
bool VnFoldSignedZero(ValueRecord* record);
bool VnFoldAddSelfToShift(ValueRecord* record);
bool VnFoldAddNegatedSelfChannel(ValueRecord* record, int channel);
bool VnFoldAddZeroChannel(ValueRecord* record, int channel);
bool VnFoldAddSelfToShiftChannel(ValueRecord* record, int channel);

bool VnFoldCompareChannels(ValueRecord* record);
bool VnFoldCompareSameSources(ValueRecord* record);
bool VnFoldCompareKnownChannel(ValueRecord* record, int channel);
bool VnFoldCompareSameSourcesChannel(ValueRecord* record, int channel);

bool VnFoldZeroEitherSource(ValueRecord* record);
bool VnFoldZeroSecondSource(ValueRecord* record);
bool VnForwardSourceChannels(ValueRecord* record);
bool VnMergeChannelConstants(ValueRecord* record);
// Integer multiply, quotient and remainder by one or by another power of two.
bool VnFoldIntegerPowerOfTwo(ValueRecord* record);
bool ValueFoldCheck(ValueRecord* record);

// The instruction that source `index` reads once plain copies are looked through.
IrInstruction* VnCanonicalSource(IrInstruction* inst, int index);

// The shared body of FoldIntoUse; answers its result bits.
std::uint32_t RuleFoldIntoUse(IrInstruction* user, int index, IrInstruction* inst,
                              Compiler* compiler);
// The body of RewriteInstruction for the bitwise and, the integer set-on-equal and the integer
// kill.
bool RuleRewriteInstruction(IrInstruction* inst, Compiler* compiler);

// ---- The combiner ----

// The state of one run of the fold pass.
struct RewritePass {
    Cfg* cfg;
    int count = 0;  // folds made under the bounded rules
};

bool Reassociate(IrInstruction* inst, RewritePass* pass);
bool CombineRewriteDuplicates(IrInstruction* inst, RewritePass* pass);
bool CombineTryRewrite(IrInstruction* definition, RewritePass* pass);
bool CombineMove(IrInstruction* definition, RewritePass* pass);
bool CombineFoldSourceModifiers(IrInstruction* user, int index, IrInstruction* definition,
                                RewritePass* pass);
bool FoldOutputShift(IrInstruction* definition, RewritePass* pass);
bool CombineFoldMoveChain(IrInstruction* user, int index, IrInstruction* definition,
                          RewritePass* pass);
bool ExpandMacroInstruction(IrInstruction* user, int index, IrInstruction* definition,
                            RewritePass* pass);

// What the user's operand reads now; `definition` when there is no user.
IrInstruction* SourceOrDefault(IrInstruction* user, int index, IrInstruction* definition);
// Makes the operand read a copy of `definition`; a phi's copy ends the matching predecessor block.
void InsertCopyBefore(IrInstruction* user, int index, IrInstruction* definition, RewritePass* pass);

// ---- Helpers of export lowering ----

inline constexpr int kNoOutputScale = 0x7fffffff;

// The output shift (-3 to 3) that multiplies by this float, else kNoOutputScale.
int OutputScaleIndex(std::uint32_t floatBits);

bool TryFoldIntoMultiplyAdd(IrInstruction* gather, Compiler* compiler);
IrInstruction* HoistThroughDef(IrInstruction* gather, Compiler* compiler);
void ExpandConditionalSelect(IrInstruction* select, int index, Compiler* compiler);

// ---- Helpers of the machine model and the back end ----

CompareKind OpcodeCompareKind(const IrInstruction* inst);
bool IsMoveLikeInst(const IrInstruction* inst);

void SwapOperands(IrInstruction* inst, int i, int j, Compiler* compiler);
void RewriteOpcodeForTarget(IrInstruction* inst, Compiler* compiler);
void RewriteOpcodeWithConstants(IrInstruction* inst, int component1, int component2, int component3,
                                bool negate, Compiler* compiler);

// An unplaced gather of `value` and, with two sources, the float `literal`; the caller sets its
// selectors.
IrInstruction* NewInstructionAfter(int sourceCount, WriteMask mask, IrInstruction* value, Cfg* cfg,
                                   Compiler* compiler, float literal);

}  // namespace k17::sc
