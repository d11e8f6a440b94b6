// Value numbering, as SSA renaming meets each instruction: which of its components are constants,
// and which are mere copies of values that have a number already.
#include <bit>

#include "model/opcode_info.h"
#include "rewrite/values.h"

namespace k17::sc {
namespace {

// A component of some definition.
struct Origin {
    const IrInstruction* def = nullptr;
    int component = 0;
};

bool CopiesUnchanged(const IrInstruction* inst, int source) {
    return !inst->clamp && inst->shift == 0 && !InstOperandModified(inst, source);
}

// What a component of the result is a copy of, if anything.
Origin OriginOf(const ValueRecord* record, int c) {
    const IrInstruction* inst = record->inst;
    if (inst->dstCount != 1 || inst->is(Op::Phi)) return {};
    if (!DestWritesComponent(inst, c)) return {inst->previousValue(), c};
    if (inst->dest().mask[c] != Write::Result) return {};
    const bool moves = IsRewritable(inst) && inst->is(OpClass::Move);
    const int source = moves ? 1 : static_cast<int>(record->scratch[c]);
    if (source == 0 || !CopiesUnchanged(inst, source)) return {};
    return {inst->def(source), ComponentRead(inst, source, c)};
}

// An export has no result, and stands for the values that it exports.
Origin ExportedOrigin(const IrInstruction* inst, int c) {
    if (inst->dest().mask[c] != Write::Result || !CopiesUnchanged(inst, 1)) return {};
    return {inst->def(1), inst->operand(1).select[c]};
}

std::optional<std::uint32_t> KnownResult(const IrInstruction* inst, int c) {
    if (InstIsConstant(inst)) return KnownComponent(inst, c);
    if (!InstWritesAllocatable(inst)) return {};
    switch (inst->dest().mask[c]) {
    case Write::Keep:
        return KnownComponent(inst->previousValue(), c);
    case Write::Zero:
        return 0;
    case Write::One:
        return std::bit_cast<std::uint32_t>(1.0f);
    case Write::Result:
        break;
    }
    return IsRewritable(inst) ? EvaluateChannel(inst, c) : std::nullopt;
}

}  // namespace

void ValueInitHashKeys(Compiler* compiler) { compiler->lastValueNumber = 0; }

void VnRecordLoadSources(ValueRecord* record) {
    for (int c = 0; c < kComponents; ++c) {
        record->results[c] = KnownResult(record->inst, c).value_or(kUnresolvedChannel);
    }
}

bool VnRuleByOpcode(ValueRecord* record) {
    ValueLane channels;
    channels.fill(kUnresolvedChannel);
    const SimplifyResult result =
        record->inst->info->SimplifyChannels(record, channels.data(), record->compiler);
    if (result != SimplifyResult::NotHandled) return result == SimplifyResult::Changed;
    // For every other opcode, the one rule of our own is to compute what is constant.
    return !record->inst->is(OpClass::Move) && VnFoldToConstant(record->inst, record->compiler);
}

bool ValueSimplifyOperands(ValueRecord* record) {
    IrInstruction* inst = record->inst;
    ValueRecordInitLane(&record->scratch);
    VnRecordLoadSources(record);
    if (!IsRewritable(inst)) return inst->info->LateRewrite(inst, record->compiler);

    const Op before = inst->op();
    const bool reported =
        inst->info->FoldToConstant(inst, record->compiler) || VnRuleByOpcode(record);
    if (inst->op() == before) return reported;
    ValueRecordInitLane(&record->scratch);
    VnRecordLoadSources(record);
    return true;
}

void ValueRecordCommit(ValueRecord* record) {
    const IrInstruction* inst = record->inst;
    Compiler* compiler = record->compiler;
    for (int c = 0; c < kComponents; ++c) {
        const Origin origin = IsMoveLikeInst(inst) ? ExportedOrigin(inst, c) : OriginOf(record, c);
        record->values[c] = ComponentNumber(inst, origin.def, origin.component);
        if (record->values[c] != 0) continue;
        record->values[c] = ++compiler->lastValueNumber;
        ++compiler->cfg->valueCount;
    }
}

void ValueRewriteUses(Cfg*, int first, int last, ValueRecord** records) {
    for (int i = first; i < last; ++i) ValueRecordCommit(records[i]);
}

void ValueRecordWriteMask(ValueRecord* record) {
    for (int c = 0; c < kComponents; ++c) {
        if (!DestWritesComponent(record->inst, c)) record->values[c] = 0;
    }
}

IrInstruction* VnCanonicalSource(IrInstruction* inst, int index) {
    IrInstruction* def = inst->def(index);
    while (def && InstIsPlainTemp(def) && !DestIsPartial(def) && def->def(1) &&
           def->def(1)->block->subrEntry == inst->block->subrEntry) {
        def = def->def(1);
    }
    return def;
}

}  // namespace k17::sc
