// Optimisations that this compiler does not do. The hooks offer every instruction to these rules,
// and each leaves the program as it is: there is no reassociation, no copy propagation, no folding
// of modifiers, shifts or multiply-adds into neighbours, and no merging of integer constants.
#include "model/opcode_info.h"
#include "rewrite/rewrite.h"

namespace k17::sc {

bool VnForwardSourceChannels(ValueRecord*) { return false; }
bool VnMergeChannelConstants(ValueRecord*) { return false; }

std::uint32_t RuleFoldIntoUse(IrInstruction*, int, IrInstruction*, Compiler*) {
    return kFoldMayCombine;
}
bool RuleRewriteInstruction(IrInstruction*, Compiler*) { return false; }

bool Reassociate(IrInstruction*, RewritePass*) { return false; }
bool CombineRewriteDuplicates(IrInstruction*, RewritePass*) { return false; }
bool CombineTryRewrite(IrInstruction*, RewritePass*) { return false; }
bool CombineMove(IrInstruction*, RewritePass*) { return false; }
bool CombineFoldSourceModifiers(IrInstruction*, int, IrInstruction*, RewritePass*) { return false; }
bool FoldOutputShift(IrInstruction*, RewritePass*) { return false; }
bool CombineFoldMoveChain(IrInstruction*, int, IrInstruction*, RewritePass*) { return false; }
bool ExpandMacroInstruction(IrInstruction*, int, IrInstruction*, RewritePass*) { return false; }

// Export lowering therefore moves a gather's value out, and lets a select write the export whole.
bool TryFoldIntoMultiplyAdd(IrInstruction*, Compiler*) { return false; }
IrInstruction* HoistThroughDef(IrInstruction* gather, Compiler*) { return gather; }
void ExpandConditionalSelect(IrInstruction*, int, Compiler*) {}

}  // namespace k17::sc
