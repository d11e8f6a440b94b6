// Shortens chains of vector sums or products whose links each bring in one scalar: the scalars are
// combined first, in a balanced tree of single-component instructions that the scalar unit can
// take.
#include <algorithm>

#include "backend/backend.h"
#include "core/ir.h"
#include "model/machine_model.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "passes/passes.h"

namespace k17::sc {
namespace {

struct HeightRecord {
    int height = 1;      // The longest path from here to the bottom of the block.
    int chainCount = 0;  // The scalars in the chain that ends here.
    IrInstruction* criticalUser = nullptr;
    int operandIndex = 0;
    bool isRoot = true;
};

// A link of a chain, and which of its two sources is the scalar.
struct ChainEntry {
    IrInstruction* inst;
    int leaf;
};

Op ChainKind(const IrInstruction* inst) { return inst->is(Op::Add) ? Op::Add : Op::Mul; }

bool IsScalarSource(const IrInstruction* inst, int source) {
    return SwizzleSingleSelector(inst->operand(source).select) >= 0;
}

IrOperand InLaneW(IrOperand operand) {
    operand.select = {kUnused, kUnused, kUnused,
                      static_cast<std::uint8_t>(SwizzleFirstSelector(operand.select))};
    return operand;
}

class TreeHeightState {
public:
    explicit TreeHeightState(Cfg* cfg)
        : compiler_(cfg->compiler),
          cfg_(cfg),
          model_(CompilerMachineModel(compiler_)),
          records_(arena()) {}

    void TreeHeightBlock(Block* block) {
        block_ = block;
        do {
            CfgRecountUses(cfg_);
        } while (BlockMayGain() && RebalanceFirstChain());
    }

private:
    Arena* arena() const { return compiler_->passArena(); }
    HeightRecord& Record(const IrInstruction* inst) const { return records_[inst->nodeIndex]; }
    bool InBlock(const IrInstruction* inst) const {
        return inst && inst->live() && inst->block == block_;
    }
    bool IsInnerLink(const IrInstruction* inst) const {
        return InBlock(inst) && !Record(inst).isRoot;
    }

    bool BlockMayGain() {
        records_.clear();
        for (IrInstruction* inst : block_->insts) {
            inst->nodeIndex = records_.size();
            records_.push_back({});
        }
        MachineModelReset(model_);
        int longest = 0;
        for (IrInstruction* inst = block_->endInst; inst; inst = inst->Prev()) {
            if (!inst->live() || inst->is(Op::Phi)) continue;
            model_->ModelAddInstruction(inst);
            for (int i = 1; i <= inst->srcCount; ++i) {
                if (!InBlock(inst->def(i))) continue;
                HeightRecord& source = Record(inst->def(i));
                source.criticalUser = inst;
                source.operandIndex = i;
                source.height = std::max(source.height, Record(inst).height + 1);
                longest = std::max(longest, source.height);
            }
        }
        return model_->ModelParallelism() > longest && model_->ModelEitherFits();
    }

    // An inner link disappears, so nothing but its user may need it.
    bool PassesLinkTest(const IrInstruction* inst) const {
        const Op kind = ChainKind(inst);
        const IrInstruction* user = Record(inst).criticalUser;
        const int source = Record(inst).operandIndex;
        if (!inst->is(kind) || inst->clamp || inst->srcCount != 2 || OperandMaskIsSingle(inst) ||
            !InstWritesAllocatable(inst) ||
            inst->flags0.hasAny(InstFlag::PhysicalDest, InstFlag::Keep) ||
            !InstHasOneUse(inst, cfg_) || !user || !user->is(kind) || source > 2) {
            return false;
        }
        return OperandSwizzleIsIdentity(user, source) && !IsScalarSource(user, source) &&
               (kind == Op::Mul || (inst->shift == 0 && !InstOperandAbsolute(user, source)));
    }

    bool RebalanceFirstChain() {
        for (IrInstruction* inst : block_->insts) {
            if (!inst->live() || !inst->is(Op::Add, Op::Mul, Op::MulAdd)) continue;
            HeightRecord& record = Record(inst);
            record.isRoot = !PassesLinkTest(inst);
            record.chainCount = IsScalarSource(inst, 1) != IsScalarSource(inst, 2);
            for (const int source : {1, 2}) {
                if (IsInnerLink(inst->def(source)))
                    record.chainCount += Record(inst->def(source)).chainCount;
            }
            if (record.isRoot && record.chainCount > 1 && RebalanceChain(inst)) return true;
        }
        return false;
    }

    // Moves a modifier that the chain cannot be flattened through onto the link's own sources.
    static void PushModifiersDown(IrOperand* operand) {
        IrInstruction* link = operand->def;
        const Modifier modifier = link->is(Op::Mul) ? Modifier::Absolute : Modifier::Negate;
        if (!operand->mods.has(modifier)) return;
        operand->mods.clear(modifier);
        for (const int source : {1, 2}) {
            Flags<Modifier>& mods = link->operand(source).mods;
            if (modifier == Modifier::Negate) {
                mods.toggle(Modifier::Negate);
            } else {
                mods.set(Modifier::Absolute);
                mods.clear(Modifier::Negate);
            }
        }
    }

    // Every link comes after its user.
    PtrArray<ChainEntry> CollectChain(IrInstruction* root) const {
        PtrArray<ChainEntry> chain(arena());
        PtrArray<IrInstruction*> work(arena());
        for (work.push_back(root); !work.empty();) {
            IrInstruction* link = work.pop();
            for (const int source : {1, 2}) {
                if (!IsInnerLink(link->def(source))) continue;
                PushModifiersDown(&link->operand(source));
                work.push_back(link->def(source));
            }
            const int leaf = IsScalarSource(link, 1) ? 1 : 2;
            if (IsScalarSource(link, leaf)) chain.push_back({link, leaf});
        }
        return chain;
    }

    // Answers the new instruction as an operand. It takes as much of `*shift` as it can.
    IrOperand Combine(const IrOperand& a, const IrOperand& b, IrInstruction* root,
                      int* shift) const {
        const Target* target = compiler_->target;
        IrInstruction* inst = InstCreate(ChainKind(root), compiler_);
        inst->dest() = {.number = inst->serial, .kind = RegKind::R, .mask = WriteMask::Only(kW)};
        inst->operand(1) = InLaneW(a);
        inst->operand(2) = InLaneW(b);
        inst->shift = std::clamp(*shift, target->outputShiftMin, target->outputShiftMax);
        *shift -= inst->shift;
        BlockInsertBefore(block_, root, inst);
        return {.def = inst, .select = Swizzle::Splat(kW)};
    }

    IrOperand CombineLeaves(const PtrArray<ChainEntry>& chain, int shift) const {
        IrInstruction* root = chain.front().inst;
        const auto leaf = [&](int i) { return chain[i].inst->operand(chain[i].leaf); };
        PtrArray<IrOperand> queue(arena());
        for (int i = chain.size() - 1; i > 0; i -= 2)
            queue.push_back(Combine(leaf(i - 1), leaf(i), root, &shift));
        int next = 0;
        if (chain.size() % 2 != 0) queue.push_back(Combine(queue[next++], leaf(0), root, &shift));
        for (; next + 1 < queue.size(); next += 2) {
            queue.push_back(Combine(queue[next], queue[next + 1], root, &shift));
        }
        return queue.back();
    }

    void SpliceOut(const ChainEntry& entry) const {
        const HeightRecord& record = Record(entry.inst);
        IrOperand& read = record.criticalUser->operand(record.operandIndex);
        IrOperand other = entry.inst->operand(OtherSource(entry.leaf));
        other.select = SwizzleCompose(other.select, read.select);
        if (read.mods.has(Modifier::Negate)) other.mods.toggle(Modifier::Negate);
        read = other;
        InstRemove(entry.inst, false, compiler_);
    }

    // Leaves a chain alone whose root has no scalar to replace, or whose output shifts the new
    // instructions could not carry.
    bool RebalanceChain(IrInstruction* root) const {
        const PtrArray<ChainEntry> chain = CollectChain(root);
        const int links = chain.size() - 1;
        int shift = 0;
        for (int i = 1; i <= links; ++i) shift += chain[i].inst->shift;
        const Target* target = compiler_->target;
        if (chain.front().inst != root || shift < links * target->outputShiftMin ||
            shift > links * target->outputShiftMax) {
            return false;
        }

        IrOperand total = CombineLeaves(chain, shift);
        for (int i = links; i > 0; --i) SpliceOut(chain[i]);
        total.select = SwizzleRestrictToMask(total.select, CompSetFromMask(root->dest().mask));
        root->operand(chain.front().leaf) = total;
        return true;
    }

    Compiler* compiler_;
    Cfg* cfg_;
    MachineModel* model_;
    PtrArray<HeightRecord> records_;
    Block* block_ = nullptr;
};

}  // namespace

void RunTreeHeightReduction(Cfg* cfg) {
    TreeHeightState state(cfg);
    for (Block* block : cfg->blocks) {
        if (!block->empty()) state.TreeHeightBlock(block);
    }
    ForEachInstruction(cfg, [](IrInstruction* inst) { inst->nodeIndex = 0; });
}

}  // namespace k17::sc
