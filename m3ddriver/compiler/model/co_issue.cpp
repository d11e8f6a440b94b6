// Moving instructions between the vector and the scalar unit, so that two can share a cycle.
//
// The scalar unit has one source slot, with one negation and one absolute-value bit. Two operands
// fit it as two components of one register, as a constant and a register, or as a source and the
// previous cycle's scalar result.
#include <tuple>

#include "backend/scheduler/dependency_node.h"
#include "core/inst_result.h"
#include "core/ir.h"
#include "model/hardware_model.h"
#include "model/hazard_tracker.h"
#include "model/opcode_info.h"
#include "model/target.h"
#include "rewrite/rewrite.h"

namespace k17::sc {
namespace {

enum class ScalarForm { None, OneRegister, ConstantAndRegister, PreviousResult };

bool NegationsDiffer(const IrInstruction* inst) {
    return InstOperandNegated(inst, 1) != InstOperandNegated(inst, 2);
}

// An addition makes up for different signs by subtracting.
bool NegationsFit(const IrInstruction* inst) { return inst->is(Op::Add) || !NegationsDiffer(inst); }

bool ReadsOneRegister(const IrInstruction* inst) {
    const IrInstruction* a = inst->def(1);
    const IrInstruction* b = inst->def(2);
    const bool same = a == b || (IsPhysicalValue(a) && IsPhysicalValue(b) &&
                                 a->dest().number == b->dest().number);
    return same && InstOperandAbsolute(inst, 1) == InstOperandAbsolute(inst, 2) &&
           NegationsFit(inst);
}

bool ReadsPlainRegister(const IrInstruction* inst, int i) {
    return InstWritesAllocatable(inst->def(i)) && !InstOperandAbsolute(inst, i);
}

bool ReadsConstantAndRegister(const IrInstruction* inst) {
    return NegationsFit(inst) && ((ReadsPlainRegister(inst, 1) && OperandKindHasFlag7(inst, 2)) ||
                                  (ReadsPlainRegister(inst, 2) && OperandKindHasFlag7(inst, 1)));
}

// The components of source i that the written components of a componentwise instruction come from.
CompSet ComponentsRead(const IrInstruction* inst, int i) {
    return MaskFromSwizzle(SwizzleRestrictToMask(inst->operand(i).select, WrittenLanes(inst)));
}

// The components that `previous` only passes through are not its result, and neither is a clamped
// one.
bool ReadsResultOf(const IrInstruction* inst, int i, const IrInstruction* previous) {
    if (inst->def(i) != previous || !ReadsPlainRegister(inst, i) || previous->clamp) return false;
    const CompSet read = ComponentsRead(inst, i);
    return !read.empty() && (read & ~CompSetFromMask(previous->dest().mask)).empty();
}

// A scalar kill compares one source with zero, so it cannot stand in for a vector kill, nor the
// reverse.
bool HasCounterpart(const IrInstruction* inst, Compiler* compiler) {
    return TargetOpCounterpart(inst->op(), compiler) != Op::None &&
           !inst->is(OpClass::VectorKill, OpClass::ScalarKill);
}

bool HasVectorForm(const IrInstruction* inst, Compiler* compiler) {
    return OpInfoIsScalar(compiler, inst) && HasCounterpart(inst, compiler);
}

// How the operands of a vector instruction would fit the scalar unit, whatever components it
// writes.
ScalarForm ScalarFormOf(const IrInstruction* inst, const IrInstruction* previous,
                        Compiler* compiler) {
    if (!TargetOpIsVector(inst->op(), compiler) || !HasCounterpart(inst, compiler))
        return ScalarForm::None;
    const int sources = InstFixedSourceCount(inst);
    if (sources > 2) return ScalarForm::None;
    if (sources < 2 || ReadsOneRegister(inst)) return ScalarForm::OneRegister;
    if (!inst->is(Op::Add, Op::Mul)) return ScalarForm::None;
    if (ReadsConstantAndRegister(inst)) return ScalarForm::ConstantAndRegister;
    return ReadsResultOf(inst, 1, previous) || ReadsResultOf(inst, 2, previous)
               ? ScalarForm::PreviousResult
               : ScalarForm::None;
}

bool WritesOnlyResults(const IrInstruction* inst) {
    const WriteMask mask = inst->dest().mask;
    return CompSetFromMask(mask) == MaskFromWriteMask(mask) && mask != WriteMask::None();
}

bool ComputesOneValue(const IrInstruction* inst) {
    for (int i = 1; i <= InstFixedSourceCount(inst); ++i) {
        if (ComponentsRead(inst, i).count() != 1) return false;
    }
    return WritesOnlyResults(inst);
}

bool IsSingleMultiplyAdd(const IrInstruction* inst) {
    return inst->is(Op::MulAdd) && OperandMaskIsSingle(inst);
}

int ComponentRead(const IrInstruction* inst, int i) {
    return i <= InstFixedSourceCount(inst) ? std::countr_zero(ComponentsRead(inst, i).bits()) : -1;
}

Op PreviousResultForm(Op scalar) {
    switch (scalar) {
    case Op::AddS:
        return Op::AddPrev;
    case Op::SubS:
        return Op::SubPrev;
    default:
        return Op::MulPrev;
    }
}

void MoveToVectorUnit(IrInstruction* inst, Compiler* compiler) {
    for (int i = 1; i <= InstFixedSourceCount(inst); ++i) {
        Swizzle& select = inst->operand(i).select;
        select = Swizzle::Splat(select[ScalarReadPosition(i)]);
    }
    const bool subtracts = inst->is(Op::SubS, Op::SubPrev);
    const bool negated = subtracts && InstOperandNegated(inst, 2);
    RewriteOpcodeForTarget(inst, compiler);
    if (subtracts) inst->operand(2).mods.assign(Modifier::Negate, !negated);
}

// A constant goes first, and the previous result second.
void OrderOperands(IrInstruction* inst, ScalarForm form, const IrInstruction* previous,
                   Compiler* compiler) {
    const bool swap =
        (form == ScalarForm::ConstantAndRegister && InstWritesAllocatable(inst->def(1))) ||
        (form == ScalarForm::PreviousResult && ReadsResultOf(inst, 1, previous));
    if (swap) SwapOperands(inst, 1, 2, compiler);
    if (form == ScalarForm::PreviousResult && inst->is(Op::Mul) && InstOperandNegated(inst, 2)) {
        inst->operand(2).mods.clear(Modifier::Negate);
        inst->operand(1).mods.toggle(Modifier::Negate);
    }
}

// The previous result does not survive a wait.
bool PreviousResultSurvives(const DependencyNode* node, int cycle, HazardTracker* hazards) {
    return hazards->HazardWindowStart() != cycle && !hazards->ReadsFetchInFlight(node);
}

IrInstruction* ProductOf(const IrInstruction* multiplyAdd, Compiler* compiler) {
    IrInstruction* product = InstCreate(Op::Mul, compiler);
    product->dest().kind = RegKind::R;
    product->dest().number = product->serial;
    product->dest().mask = multiplyAdd->dest().mask;
    InstCopyModifiers(product, 1, multiplyAdd, 1);
    InstCopyModifiers(product, 2, multiplyAdd, 2);
    return product;
}

IrInstruction* ComponentOf(const IrInstruction* inst, int component, Compiler* compiler) {
    IrInstruction* part = InstNew(inst, compiler);
    part->dest().mask = MaskRestrict(inst->dest().mask, CompSet::Only(component));
    InstNormalizeMask(part);
    return part;
}

}  // namespace

bool MachineModelAll::ModelScalarCapable(const IrInstruction* inst) {
    return HasVectorForm(inst, compiler) ||
           (ScalarFormOf(inst, scalarLastCycle, compiler) != ScalarForm::None &&
            ComputesOneValue(inst));
}

bool MachineModelAll::ModelIsVectorNode(const DependencyNode* node) {
    return ModelScalarCapable(node->instruction);
}

void MachineModelAll::ModelNormaliseSources(IrInstruction* inst) {
    if (HasVectorForm(inst, compiler)) return MoveToVectorUnit(inst, compiler);
    const ScalarForm form = ScalarFormOf(inst, scalarLastCycle, compiler);
    if (form == ScalarForm::None || !ComputesOneValue(inst)) return;

    OrderOperands(inst, form, scalarLastCycle, compiler);
    const bool readsPrevious = form == ScalarForm::PreviousResult;
    const bool subtracts =
        inst->is(Op::Add) && (readsPrevious ? InstOperandNegated(inst, 2) : NegationsDiffer(inst));
    RewriteOpcodeWithConstants(inst, ComponentRead(inst, 1), ComponentRead(inst, 2), 0, subtracts,
                               compiler);
    if (readsPrevious) InstChangeOpcode(inst, PreviousResultForm(inst->op()));
}

void MachineModelAll::ModelMoveToOtherUnit(DependencyNode* node) {
    ModelNormaliseSources(node->instruction);
    if (TargetOpIsVector(node->instruction->op(), compiler)) {
        node->unitKind = UnitKind::Vector;
    } else if (OpInfoIsScalar(compiler, node->instruction)) {
        node->unitKind = UnitKind::Scalar;
    }
}

bool MachineModelAll::ModelTryCoIssue(DependencyNode* node, int cycle) {
    // A refused move is undone from a copy: moving back would depend on a previous result that may
    // be forgotten by now.
    IrInstruction* inst = node->instruction;
    const auto original = std::tuple(inst->info, inst->ops, node->unitKind);

    ModelRemoveNode(node);
    ModelMoveToOtherUnit(node);
    const bool readsPrevious = inst->is(Op::AddPrev, Op::MulPrev, Op::SubPrev);
    const bool accepted =
        (!readsPrevious || PreviousResultSurvives(node, cycle, CompilerHazardTracker(compiler))) &&
        ModelCanIssue(inst);
    if (!accepted) std::tie(inst->info, inst->ops, node->unitKind) = original;
    ModelAddNode(node);
    return accepted;
}

int MachineModelAll::ModelUnitClass(const IrInstruction* inst) {
    if (inst->has(InstFlag::ExportDest)) return 0;
    if (ScalarFormOf(inst, scalarLastCycle, compiler) == ScalarForm::None)
        return IsSingleMultiplyAdd(inst);
    return WritesOnlyResults(inst) && OperandMaskCount(inst) == 2;
}

SplitProposal MachineModelAll::ModelSplitInstruction(IrInstruction* inst) {
    const int component = MaskFirstWritten(inst->dest().mask);
    if (component < 0) return {};
    IrInstruction* part = IsSingleMultiplyAdd(inst) ? ProductOf(inst, compiler)
                                                    : ComponentOf(inst, component, compiler);

    IrInstruction* previous = std::exchange(scalarLastCycle, nullptr);
    ModelNormaliseSources(part);
    scalarLastCycle = previous;
    if (ModelCanIssue(part)) return {part, component, component};
    ArenaDelete(part);
    return {};
}

}  // namespace k17::sc
