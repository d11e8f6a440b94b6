// The rules behind the opcodes' simplification hooks. A whole-instruction rule rewrites the
// instruction; a channel rule only records what it found, for the instructions that read it.
#include <bit>

#include "model/opcode_info.h"
#include "model/target.h"
#include "rewrite/values.h"

namespace k17::sc {
namespace {

using Known = std::optional<std::uint32_t>;

// A rule that may know one channel's result, and the two ways of using it.
using ChannelRuleFunction = Known (*)(const IrInstruction* inst, int channel);

bool FoldAllChannels(IrInstruction* inst, ChannelRuleFunction rule) {
    LiteralBits results{};
    const auto known = [&](int c) {
        const Known result = rule(inst, c);
        results[c] = result.value_or(0);
        return result.has_value();
    };
    return IsRewritable(inst) && AllChannels(inst, known) && ReduceToLiteral(inst, results);
}

bool RecordChannel(ValueRecord* record, int channel, ChannelRuleFunction rule) {
    const Known result = rule(record->inst, channel);
    if (result) record->results[channel] = *result;
    return result.has_value();
}

bool OppositeSigns(const IrInstruction* inst) {
    return InstOperandNegated(inst, 1) != InstOperandNegated(inst, 2);
}

Known Cancelled(const IrInstruction* inst, int channel) {
    return SameMagnitude(inst, channel) && OppositeSigns(inst) ? Known(0) : Known();
}

// A value compared with itself is taken to be a number.
Known ComparedWithItself(const IrInstruction* inst, int channel) {
    if (InstFixedSourceCount(inst) != 2 || !SameMagnitude(inst, channel) || OppositeSigns(inst))
        return {};
    const ChannelValue zeros[4] = {};
    ChannelValue result = 0;
    if (!inst->info->EvaluateConstant(&result, zeros, inst->compiler)) return {};
    return ApplyOutputModifiers(inst, result);
}

bool IsSignedZero(const IrInstruction* inst, int source, int channel) {
    const Known value = KnownSource(inst, source, channel);
    return value && (*value & ~kSignBit) == 0;
}

// The one value that a source has in all channels.
Known UniformSource(const IrInstruction* inst, int source) {
    Known value;
    const bool uniform = AllChannels(inst, [&](int c) {
        const Known here = KnownSource(inst, source, c);
        if (!value) value = here;
        return here && here == value;
    });
    return uniform ? value : Known();
}

bool DropZeroSource(IrInstruction* inst, int source) {
    if (UniformSource(inst, source) != 0u) return false;
    ReduceToSource(inst, OtherSource(source));
    return true;
}

bool StrengthReduce(IrInstruction* inst, int source, Op shift) {
    const Known factor = UniformSource(inst, source);
    if (!factor || !std::has_single_bit(*factor)) return false;
    if (shift == Op::And) {
        ReduceToSource(inst, OtherSource(source), Op::And, *factor - 1);
    } else {
        ReduceToSource(inst, OtherSource(source), *factor == 1 ? Op::Move : shift,
                       std::countr_zero(*factor));
    }
    return true;
}

}  // namespace

bool VnFoldToConstant(IrInstruction* inst, Compiler*) {
    return FoldAllChannels(inst, EvaluateChannel);
}

// ---- Float addition ----

bool VnFoldAddNegatedSelf(ValueRecord* record) { return FoldAllChannels(record->inst, Cancelled); }

bool VnFoldAddNegatedSelfChannel(ValueRecord* record, int channel) {
    return RecordChannel(record, channel, Cancelled);
}

bool VnFoldSignedZero(ValueRecord* record) {
    IrInstruction* inst = record->inst;
    for (int source : {2, 1}) {
        if (!AllChannels(inst, [&](int c) { return IsSignedZero(inst, source, c); })) continue;
        ReduceToSource(inst, OtherSource(source));
        return true;
    }
    return false;
}

bool VnFoldAddZeroChannel(ValueRecord* record, int channel) {
    for (int source : {2, 1}) {
        if (!IsSignedZero(record->inst, source, channel)) continue;
        record->scratch[channel] = OtherSource(source);
        return true;
    }
    return false;
}

bool VnFoldAddSelfToShift(ValueRecord* record) {
    IrInstruction* inst = record->inst;
    if (!record->compiler->target->TargetOutputShiftInRange(inst->shift + 1) ||
        OppositeSigns(inst) || !AllChannels(inst, [&](int c) { return SameMagnitude(inst, c); })) {
        return false;
    }
    ReduceToSource(inst, 1);
    ++inst->shift;
    return true;
}

// A shift acts on all channels, so it can stand for one only when that is the only one.
bool VnFoldAddSelfToShiftChannel(ValueRecord* record, int channel) {
    return MaskSingleComponent(record->inst->dest().mask) == channel &&
           VnFoldAddSelfToShift(record);
}

// ---- Comparisons ----

bool VnFoldCompareChannels(ValueRecord* record) {
    return VnFoldToConstant(record->inst, record->compiler);
}

bool VnFoldCompareSameSources(ValueRecord* record) {
    return FoldAllChannels(record->inst, ComparedWithItself);
}

bool VnFoldCompareKnownChannel(ValueRecord* record, int channel) {
    return RecordChannel(record, channel, EvaluateChannel);
}

bool VnFoldCompareSameSourcesChannel(ValueRecord* record, int channel) {
    return RecordChannel(record, channel, ComparedWithItself);
}

// ---- Integers ----

bool VnFoldZeroSecondSource(ValueRecord* record) { return DropZeroSource(record->inst, 2); }

bool VnFoldZeroEitherSource(ValueRecord* record) {
    return DropZeroSource(record->inst, 2) || DropZeroSource(record->inst, 1);
}

bool VnFoldIntegerPowerOfTwo(ValueRecord* record) {
    IrInstruction* inst = record->inst;
    // The third source of a division is its result the long way round, which is no constant.
    if (inst->is(Op::UintDivTernary, Op::UintModTernary)) {
        const bool folded =
            FoldAllChannels(inst, [](const IrInstruction* division, int c) -> Known {
                const Known a = KnownSource(division, 1, c), b = KnownSource(division, 2, c);
                const ChannelValue sources[] = {0, a.value_or(0), b.value_or(0), 0};
                ChannelValue result = 0;
                if (!a || !b ||
                    !division->info->EvaluateConstant(&result, sources, division->compiler))
                    return {};
                return result;
            });
        return folded ||
               StrengthReduce(inst, 2, inst->is(Op::UintDivTernary) ? Op::ShiftRight : Op::And);
    }
    return VnFoldToConstant(inst, record->compiler) || StrengthReduce(inst, 2, Op::ShiftLeft) ||
           StrengthReduce(inst, 1, Op::ShiftLeft);
}

bool ValueFoldCheck(ValueRecord* record) { return record->compiler->target->TargetFoldCheck(); }

}  // namespace k17::sc
