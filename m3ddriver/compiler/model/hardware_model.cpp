// What may share a cycle on this GPU.
#include "model/hardware_model.h"

#include <algorithm>

#include "backend/scheduler/dependency_node.h"
#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/opcode_properties.h"
#include "model/operand_copies.h"

namespace k17::sc {
namespace {

constexpr int kSlotClasses = static_cast<int>(SlotClass::AddressIndexed) + 1;
constexpr int kAddressLatency = 2;

// The pattern after one more source, or -1 (kImpossiblePattern). A word reads from one bank, and
// only its first two constants can be relative.
// clang-format off
constexpr std::int8_t kConstantPatterns[][kSlotClasses] = {
    // none client literal  loop address
    {    0,     1,      2,    3,     4},  // no constant
    {    1,     5,     -1,    7,    10},  // client
    {    2,    -1,      2,   -1,    -1},  // literals
    {    3,     6,     -1,    8,    -1},  // loop
    {    4,     9,     -1,   -1,    11},  // address
    {    5,     5,     -1,   -1,    -1},  // client, client
    {    6,     6,     -1,   -1,    -1},  // loop, client
    {    7,    -1,     -1,   -1,    -1},  // client, loop
    {    8,    -1,     -1,   -1,    -1},  // loop, loop
    {    9,     9,     -1,   -1,    -1},  // address, client
    {   10,    -1,     -1,   -1,    -1},  // client, address
    {   11,    -1,     -1,   -1,    -1},  // address, address
};
// clang-format on
static_assert(kImpossiblePattern == -1);

// The patterns of at most one source double as columns.
int Extend(int pattern, int next) {
    const bool valid =
        pattern != kImpossiblePattern && next != kImpossiblePattern && next < kSlotClasses;
    return valid ? kConstantPatterns[pattern][next] : kImpossiblePattern;
}

int SlotClassOf(const IrInstruction* inst, int i) {
    return static_cast<int>(RegKindSlotClass(InstOperandKind(inst, i)));
}

}  // namespace

UnitKind VectorScalarUnit::ModelUnitKind(const IrInstruction* inst) {
    if (inst->has(InstFlag::NoIssueSlot) && !inst->is(OpClass::Allocation)) return UnitKind::None;
    if ((inst->has(InstFlag::ExportDest) && inst->dstCount > 1) ||
        !TargetOpFlag3(inst->op(), compiler))
        return UnitKind::Both;
    if (TargetOpIsVector(inst->op(), compiler)) return UnitKind::Vector;
    return TargetOpIsScalar(inst->op(), compiler) ? UnitKind::Scalar : UnitKind::None;
}

int VectorScalarUnit::UnitsOf(const IrInstruction* inst) {
    return static_cast<int>(ModelUnitKind(inst));
}

UnitKind VectorScalarUnit::ModelIssue(IrInstruction* inst) {
    issued |= UnitsOf(inst);
    return ModelUnitKind(inst);
}

int ConstantPattern(const IrInstruction* inst, Compiler* compiler) {
    const int sources = InstFixedSourceCount(inst);
    if (sources == 0 || IsConstantCompareOp(inst)) return 0;
    int pattern = Extend(0, SlotClassOf(inst, 1));
    if (!TargetOpIsVector(inst->op(), compiler)) return pattern;

    // A vector move is a maximum of its source and itself.
    if (inst->is(OpClass::Move, OpClass::Export)) return Extend(pattern, SlotClassOf(inst, 1));
    for (int i = 2; i <= std::min(sources, 3); ++i) pattern = Extend(pattern, SlotClassOf(inst, i));
    return pattern;
}

// The scalar operand takes the last source slot, whichever half issues first.
int ConstantPortUnit::PatternWith(const IrInstruction* inst) const {
    if (inst->has(InstFlag::NoIssueSlot)) return issued;
    const int pattern = ConstantPattern(inst, compiler);
    return OpInfoIsScalar(compiler, inst) ? Extend(issued, pattern) : Extend(pattern, issued);
}

UnitKind ConstantPortUnit::ModelIssue(IrInstruction* inst) {
    issued = PatternWith(inst);
    return ModelUnitKind(inst);
}

bool ExportWriteUnit::ModelCanIssue(const IrInstruction* inst) {
    if (issued == kEmpty) return true;
    if (!inst->has(InstFlag::ExportDest)) return issued == kTemporaries;
    const IrOperand& dest = inst->dest();
    return issued == kExport && dest.kind == exportKind && dest.number == exportNumber &&
           (MaskFromWriteMask(dest.mask) & exportMask).empty();
}

UnitKind ExportWriteUnit::ModelIssue(IrInstruction* inst) {
    const IrOperand& dest = inst->dest();
    if (issued == kEmpty) {
        issued = inst->has(InstFlag::ExportDest) ? kExport : kTemporaries;
        exportKind = dest.kind;
        exportNumber = dest.number;
        exportMask = {};
    }
    exportMask = exportMask | MaskFromWriteMask(dest.mask);
    return ModelUnitKind(inst);
}

void MachineModelAll::ModelBeginCycle() {
    scalarThisCycle = scalarLastCycle = nullptr;
    for (MachineModel* unit : units) unit->ModelBeginCycle();
}

void MachineModelAll::ModelEndCycle() {
    for (MachineModel* unit : units) unit->ModelBeginCycle();
    scalarLastCycle = std::exchange(scalarThisCycle, nullptr);
}

bool MachineModelAll::ModelCanIssue(const IrInstruction* inst) {
    return ModelUnitKind(inst) == UnitKind::None ||
           std::ranges::all_of(units,
                               [&](MachineModel* unit) { return unit->ModelCanIssue(inst); });
}

UnitKind MachineModelAll::ModelIssue(IrInstruction* inst) {
    const UnitKind kind = ModelUnitKind(inst);
    if (kind == UnitKind::None) return kind;
    const bool writesRegister = InstWritesAllocatable(inst);
    if (writesRegister && kind == UnitKind::Scalar) scalarThisCycle = inst;
    if (!writesRegister || !InstIsMove(inst)) scalarLastCycle = nullptr;
    for (MachineModel* unit : units) unit->ModelIssue(inst);
    return kind;
}

bool MachineModelAll::ModelCycleFull() {
    return std::ranges::any_of(units, &MachineModel::ModelCycleFull);
}
bool MachineModelAll::ModelCycleEmpty() {
    return std::ranges::all_of(units, &MachineModel::ModelCycleEmpty);
}

// The vector half comes first. A node that is in the way has just been moved to the other unit.
void MachineModelAll::ModelAddToGroup(DependencyNode* node, IssueGroup* group) {
    if (node->unitKind == UnitKind::None) return ListAppend(&group->slotless, node);
    const bool scalar =
        !InstIsKind38(node->instruction) && OpInfoIsScalar(compiler, node->instruction);
    const int slot = scalar ? IssueGroup::kScalarSlot : IssueGroup::kVectorSlot;
    const int other = scalar ? IssueGroup::kVectorSlot : IssueGroup::kScalarSlot;
    if (DependencyNode* displaced = std::exchange(group->slots[slot], node))
        group->slots[other] = displaced;
}

bool MachineModelAll::ModelEdgeLatency(const IrInstruction* from, const IrInstruction*, int,
                                       int* latency) {
    if (!InstIsOutputB(from)) return false;
    *latency = kAddressLatency;
    return true;
}

IrInstruction* MachineModelAll::ModelMakeSourceInstruction(IrInstruction* existing, bool rounds) {
    return MakeAddressLoad(existing, rounds ? Op::MovAS : Op::MovAFloor, rounds);
}

}  // namespace k17::sc
