// How this GPU's target takes part in folding, combining and the clean-up of IFs.
#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/target_hw.h"
#include "passes/passes.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

// One definition, as one operand of one user (or of none) reads it.
class Fold {
public:
    Fold(IrInstruction* user, int index, IrInstruction* definition, RewritePass* pass)
        : user_(user),
          index_(index),
          definition_(definition),
          pass_(pass),
          compiler_(pass->cfg->compiler) {}

    bool Run() {
        const bool mayCombine = Simplify();
        if (mayCombine && Enabled(Option::CombineMoves) && !CombineMoves()) return true;
        if (Enabled(Option::FoldOutputShift)) changed_ |= FoldOutputShift(definition_, pass_);
        if (Enabled(Option::CombineRewrite) && !Enabled(Option::NoCombineRewrite))
            CombineTryRewrite(definition_, pass_);
        if (Enabled(Option::FoldMoveChains) && !FoldChains()) return true;
        if (!InstIsOutputC(definition_)) return changed_;
        KeepConstantLoadLocal();
        return true;
    }

private:
    bool Enabled(Option option) const { return CompilerOption(compiler_, option); }

    // The opcode may change from round to round. Answers whether the generic steps may follow.
    bool Simplify() {
        unsigned answer = 0;
        do {
            answer = definition_->info->FoldIntoUse(user_, index_, definition_, compiler_);
            changed_ |= (answer & kFoldChanged) != 0;
        } while (answer & kFoldAgain);
        return (answer & kFoldMayCombine) != 0;
    }

    // Follows a rule's success. False when the operand no longer reads anything.
    bool Reread() {
        changed_ = true;
        definition_ = SourceOrDefault(user_, index_, definition_);
        return definition_ != nullptr;
    }

    bool CombineMoves() {
        if (definition_->is(OpClass::Move)) {
            CombineTryRewrite(definition_, pass_);
            changed_ = true;
        }
        const bool combined = CombineMove(definition_, pass_);
        if (combined && !Reread()) return false;
        if (user_ && CombineFoldSourceModifiers(user_, index_, definition_, pass_) && !Reread())
            return false;
        if (combined) Simplify();
        return true;
    }

    bool FoldChains() {
        while (pass_->count < compiler_->limits.combinerFoldLimit &&
               CombineFoldMoveChain(user_, index_, definition_, pass_)) {
            if (!Reread()) return false;
        }
        return !ExpandMacroInstruction(user_, index_, definition_, pass_) || Reread();
    }

    // A constant window does not outlive its block.
    void KeepConstantLoadLocal() {
        if (!user_) return;
        if (user_->is(Op::Phi)) return InsertCopyBefore(user_, index_, definition_, pass_);
        if (user_->block == definition_->block) return;

        Cfg* cfg = pass_->cfg;
        IrInstruction* copy = InstNew(definition_, compiler_);
        for (int i = 1; i <= copy->srcCount; ++i) {
            IrInstruction* source = std::exchange(copy->operand(i).def, nullptr);
            if (source) InstAddUseIfTracked(copy, i, source, cfg);
        }
        BlockInsertBefore(user_->block, user_, copy);
        if (!cfg->has(CfgFlag::UseLists)) InstRemoveUse(user_, index_, cfg);
        InstAddUseIfTracked(user_, index_, copy, cfg);
    }

    IrInstruction* user_;
    int index_;
    IrInstruction* definition_;
    RewritePass* pass_;
    Compiler* compiler_;
    bool changed_ = false;
};

bool HasEmptyThenPart(const IfHeaderBlock* header) {
    const Block* then = header->thenBlock;
    bool isContinue = false;
    return then->empty() && BlockSuccCount(then) == 1 && BlockSucc(then, 0) == header->footer &&
           !IfHeaderIsCondJump(header, &isContinue);
}

}  // namespace

bool TargetHw::TargetFoldHook(IrInstruction* user, int index, IrInstruction* definition,
                              RewritePass* pass) {
    return Fold(user, index, definition, pass).Run();
}

void TargetHw::TargetCombineHook(IrInstruction* inst, RewritePass* pass) {
    if (!inst->live() || !CompilerOption(compiler, Option::Reassociate)) return;
    Reassociate(inst, pass);
    CombineRewriteDuplicates(inst, pass);
}

bool TargetHw::TargetFoldThroughTarget(IrInstruction* inst, int index, IrInstruction* definer,
                                       bool absolute, bool negate) {
    if (InRange(inst->opClass(), OpClass::Store, OpClass::LoadC) && index == 2) return true;
    const bool modified = absolute || negate;
    if (inst->is(Op::ExportScalar, Op::ExportFogBlend))
        return !modified && InstWritesAllocatable(definer);
    return !InstIsKind38(inst) || (!modified && RegKindHasFlag0(definer->dest().kind));
}

void TargetHw::TargetIfCleanupHook(Cfg* cfg, Compiler*) {
    for (Block* block = cfg->blocks.first(); block;) {
        auto* header = BlockAs<IfHeaderBlock>(block);
        block = header && HasEmptyThenPart(header) ? RemoveDeadLoops(cfg, header) : block->Next();
    }
}

IrInstruction* TargetHw::TargetLiteralLookup(Cfg* cfg, const float* values, Swizzle* select) {
    if (*select == Swizzle::None()) return nullptr;
    LiteralBits bits;
    std::transform(values, values + kComponents, bits.begin(), std::bit_cast<std::uint32_t, float>);
    IrInstruction* inPlace = LiteralFindInPool(cfg->regTable, bits, *select);
    return inPlace ? inPlace : LiteralFindRemapped(cfg->regTable, bits, select);
}

}  // namespace k17::sc
