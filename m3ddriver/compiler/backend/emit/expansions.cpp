// Instructions that stay whole until they are encoded, and then become several.
#include <initializer_list>

#include "backend/emit/assembler_hw.h"
#include "backend/emit/emit_support.h"

namespace k17::sc {
namespace {

// A new instruction directly in front of `original`. The first of them takes over its wait.
IrInstruction* InsertPart(Op op, IrInstruction* original, Compiler* compiler) {
    IrInstruction* part = InstCreate(op, compiler);
    part->predicateMode = EffectivePredicateMode(original);
    part->flags0.assign(InstFlag::Wait, original->has(InstFlag::Wait));
    original->flags0.clear(InstFlag::Wait);
    BlockInsertBefore(original->block, original, part);
    return part;
}

IrOperand Broadcast(IrOperand source, int position) {
    source.select = Swizzle::Splat(SelectedComponent(source, position));
    return source;
}

IrOperand WithNegation(IrOperand source, bool negate) {
    source.mods.assign(Modifier::Negate, negate);
    return source;
}

IrOperand ResultOf(IrInstruction* inst, int component) {
    return {.def = inst, .select = Swizzle::Splat(component)};
}

// (1, max(x, 0), x > 0 ? y ^ w : 0, 1) in three words. The constants are made from the source, so
// that no literal bank is needed beside it.
IrInstruction* ExpandLit(IrInstruction* lit, Compiler* compiler) {
    const IrOperand source = lit->operand(1);
    const IrOperand any = WithNegation(Broadcast(source, kX), false);
    // A word can index only two of its constants.
    const bool paired = InstOperandIndexCode(lit, 1) == IndexCode::None;

    const auto part = [&](Op op, CompSet written, std::initializer_list<IrOperand> sources) {
        IrInstruction* inst = InsertPart(op, lit, compiler);
        CopyDestRegister(inst, lit);
        inst->dest().mask = MaskRestrict(lit->dest().mask, written);
        int i = 0;
        for (const IrOperand& operand : sources) inst->operand(++i) = operand;
        inst->flags0.assign(InstFlag::GroupedWithNext, paired && HwOpcodeIsVector(inst, compiler));
        return inst;
    };
    const CompSet y = CompSet::Only(kY), z = CompSet::Only(kZ);
    IrInstruction* zero = part(Op::Add, y, {any, WithNegation(any, true)});
    IrInstruction* logarithm = part(Op::LogIeee, z, {Broadcast(source, kY)});
    part(Op::SetE, ~(y | z), {any, any});
    part(Op::MulPrev2, z, {Broadcast(source, kW), Broadcast(source, kX)});
    part(Op::Max, y, {Broadcast(source, kX), ResultOf(zero, kY)})->clamp = lit->clamp;
    part(Op::Exp, z, {ResultOf(logarithm, kZ)})->clamp = lit->clamp;

    InstRemove(lit, false, compiler);
    return zero;
}

// A fetch that sets state for the sample behind it, and writes no register.
IrInstruction* InsertSampleState(Op op, RegKind state, const IrOperand& source,
                                 IrInstruction* sample, Compiler* compiler) {
    IrInstruction* inst = InsertPart(op, sample, compiler);
    inst->dest() = {.number = 0, .kind = state, .mask = WriteMask::None()};
    inst->operand(1) = source;
    inst->classData.slotNumber = sample->classData.slotNumber;
    return inst;
}

IrInstruction* ExpandGradients(IrInstruction* sample, Compiler* compiler) {
    IrInstruction* first =
        InsertSampleState(Op::SetGradientV, RegKind::GRAD, sample->operand(2), sample, compiler);
    InsertSampleState(Op::SetGradientH, RegKind::GRAD, sample->operand(3), sample, compiler);
    // Later partial writes look along the chain for the channels that they have to copy.
    IrInstruction* previous = sample->previousValue();
    sample->flags0.clear(InstFlag::PreviousValue);
    sample->srcCount = 1;
    if (previous) InstSetPreviousValue(sample, previous, false, compiler);
    return first;
}

IrInstruction* ExpandLod(IrInstruction* sample, Compiler* compiler) {
    IrInstruction* first = InsertSampleState(Op::SetTexLod, RegKind::LOD,
                                             Broadcast(sample->operand(1), kW), sample, compiler);
    InstChangeOpcode(sample, Op::Sample);
    return first;
}

}  // namespace

IrInstruction* ExpandForHardware(IrInstruction* inst, Compiler* compiler) {
    if (inst->is(Op::Lit)) return ExpandLit(inst, compiler);
    const bool hasGradients = OrdinarySourceCount(inst) > 1;
    if (inst->is(Op::SampleGradients) && hasGradients) return ExpandGradients(inst, compiler);
    if (inst->is(Op::SampleBias, Op::SampleLod)) return ExpandLod(inst, compiler);
    return inst;
}

}  // namespace k17::sc
