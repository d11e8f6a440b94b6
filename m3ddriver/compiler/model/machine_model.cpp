// The parts of a machine model that do not depend on the GPU: block counts, ranks and defaults.
#include "model/machine_model.h"

#include <algorithm>

#include "backend/scheduler/dependency_node.h"
#include "core/ir.h"

namespace k17::sc {

void MachineModelReset(MachineModel* model) {
    model->vectorOnly = model->scalarOnly = model->either = 0;
    model->componentWrites = {};
}

void MachineModel::Count(const IrInstruction* inst, UnitKind kind, bool eitherUnit, int amount) {
    if (kind == UnitKind::Both) {
        vectorOnly += amount;
        scalarOnly += amount;
    } else if (eitherUnit) {
        either += amount;
    } else if (kind == UnitKind::Vector) {
        vectorOnly += amount;
    } else if (kind == UnitKind::Scalar) {
        scalarOnly += amount;
    }
    if (!InstWritesAllocatable(inst)) return;
    for (int c = 0; c < kComponents; ++c)
        componentWrites[c] += DestWritesComponent(inst, c) ? amount : 0;
}

void MachineModel::ModelAddNode(const DependencyNode* node) {
    Count(node->instruction, node->unitKind, node->vectorUnit, 1);
}
void MachineModel::ModelRemoveNode(const DependencyNode* node) {
    Count(node->instruction, node->unitKind, node->vectorUnit, -1);
}
void MachineModel::ModelAddInstruction(const IrInstruction* inst) {
    Count(inst, ModelUnitKind(inst), ModelScalarCapable(inst), 1);
}

int MachineModel::ModelParallelism() {
    const auto [lighter, heavier] = std::minmax(vectorOnly, scalarOnly);
    return either < heavier - lighter ? heavier : (vectorOnly + scalarOnly + either) / 2;
}

// Prefers the node that uncovers most work for the busier unit.
int MachineModel::ModelRankA(const DependencyNode* node) {
    int rank = node->unit1Descendants + node->unit2Descendants;
    if (either + scalarOnly < vectorOnly) {
        rank = node->unit1Descendants;
    } else if (either + vectorOnly < scalarOnly) {
        rank = node->unit2Descendants;
    }
    return rank + node->vectorDescendants;
}

// Prefers the node that needs the busier unit.
int MachineModel::ModelRankB(const DependencyNode* node) {
    const auto [lighter, heavier] = std::minmax(vectorOnly, scalarOnly);
    if (either >= heavier - lighter + 2) return (vectorOnly + scalarOnly + either + 1) / 2;
    if (node->unitKind == UnitKind::Both) return heavier;
    if (node->vectorUnit) return lighter;
    if (node->unitKind == UnitKind::Vector) return vectorOnly;
    return node->unitKind == UnitKind::Scalar ? scalarOnly : 0;
}

bool MachineModel::ModelChooseRegisterMode(const BlockProfile& profile) {
    constexpr int kMany = 16;
    if (compiler->retry.forbidRegisterMode) return false;
    return compiler->retry.forceRegisterMode || profile.widestFetchLevel >= kMany ||
           (profile.height >= kMany && profile.parallelism > 4 * profile.height);
}

void MachineModel::ModelAddToGroup(DependencyNode* node, IssueGroup* group) {
    if (node->unitKind == UnitKind::None) return ListAppend(&group->slotless, node);
    const auto slot = std::ranges::find(group->slots, nullptr);
    if (slot != group->slots.end()) *slot = node;
}

bool MachineModel::ModelAllocationTest(const IrInstruction* inst) {
    return IsSpecialRegKind(inst->dest().kind);
}

IrInstruction* MachineModel::ModelMakeSourceInstruction(IrInstruction* existing, bool rounds) {
    return MakeAddressLoad(existing, rounds ? Op::MovA : Op::MovAFloorV, rounds);
}

IrInstruction* MachineModel::MakeAddressLoad(IrInstruction* existing, Op op, bool rounds) {
    IrInstruction* load = existing ? existing : InstCreate(op, compiler);
    InstChangeOpcode(load, op);
    load->classData.marks[kMarkRoundsAddress] = rounds;
    return load;
}

}  // namespace k17::sc
