// This GPU's machine model. A cycle issues one vector and one scalar operation, or one fetch; three
// unit models each watch one limit on that pair, and MachineModelAll combines them.
#pragma once

#include "core/reg_kinds.h"
#include "core/swizzle.h"
#include "model/equivalence_table.h"
#include "model/machine_model.h"

namespace k17::sc {

// `issued` holds the units in use, as the bits of a UnitKind.
class VectorScalarUnit : public MachineModel {
public:
    using MachineModel::MachineModel;

    UnitKind ModelUnitKind(const IrInstruction* inst) override;
    bool ModelCanIssue(const IrInstruction* inst) override { return (issued & UnitsOf(inst)) == 0; }
    UnitKind ModelIssue(IrInstruction* inst) override;
    bool ModelCycleFull() override { return issued == static_cast<int>(UnitKind::Both); }

private:
    int UnitsOf(const IrInstruction* inst);
};

inline constexpr int kImpossiblePattern = -1;

// Which classes of constant the instruction reads, in slot order, as a row of the constant-pattern
// table.
int ConstantPattern(const IrInstruction* inst, Compiler* compiler);

// `issued` holds the constant pattern of the cycle.
class ConstantPortUnit : public MachineModel {
public:
    using MachineModel::MachineModel;

    bool ModelCanIssue(const IrInstruction* inst) override {
        return PatternWith(inst) != kImpossiblePattern;
    }
    UnitKind ModelIssue(IrInstruction* inst) override;

private:
    int PatternWith(const IrInstruction* inst) const;
};

// The halves of a word write either temporaries or different components of one export.
class ExportWriteUnit : public MachineModel {
public:
    using MachineModel::MachineModel;

    bool ModelCanIssue(const IrInstruction* inst) override;
    UnitKind ModelIssue(IrInstruction* inst) override;

    RegKind exportKind = RegKind::None;
    int exportNumber = 0;
    CompSet exportMask;

private:
    enum State { kEmpty, kTemporaries, kExport };
};

class MachineModelAll : public MachineModel {
public:
    explicit MachineModelAll(Compiler* owner)
        : MachineModel(owner), vectorScalar_(owner), constantPort_(owner), exportWrite_(owner) {}
    MachineModelAll(const MachineModelAll&) = delete;
    MachineModelAll& operator=(const MachineModelAll&) = delete;

    void ModelBeginCycle() override;
    bool ModelCanIssue(const IrInstruction* inst) override;
    UnitKind ModelIssue(IrInstruction* inst) override;
    void ModelEndCycle() override;
    bool ModelCycleFull() override;
    bool ModelCycleEmpty() override;
    void ModelAddToGroup(DependencyNode* node, IssueGroup* group) override;
    UnitKind ModelUnitKind(const IrInstruction* inst) override {
        return vectorScalar_.ModelUnitKind(inst);
    }
    bool ModelEdgeLatency(const IrInstruction* from, const IrInstruction* to, int operand,
                          int* latency) override;
    IrInstruction* ModelMakeSourceInstruction(IrInstruction* existing, bool rounds) override;

    // In co_issue.cpp.
    bool ModelScalarCapable(const IrInstruction* inst) override;
    bool ModelIsVectorNode(const DependencyNode* node) override;
    void ModelMoveToOtherUnit(DependencyNode* node) override;
    bool ModelTryCoIssue(DependencyNode* node, int cycle) override;
    int ModelUnitClass(const IrInstruction* inst) override;
    SplitProposal ModelSplitInstruction(IrInstruction* inst) override;
    // Gives the instruction the form that the other unit needs, if it has one.
    void ModelNormaliseSources(IrInstruction* inst);

    // In operand_legalisation.cpp.
    void ModelBeginProgram(Cfg* cfg) override;
    bool ModelLegalises() override { return true; }
    bool ModelLegaliseSources(IrInstruction* inst) override;

    // The scalar instruction of this cycle and of the one before, if it writes a register.
    IrInstruction* scalarThisCycle = nullptr;
    IrInstruction* scalarLastCycle = nullptr;

private:
    VectorScalarUnit vectorScalar_;
    ConstantPortUnit constantPort_;
    ExportWriteUnit exportWrite_;
    const std::array<MachineModel*, 3> units{&vectorScalar_, &constantPort_, &exportWrite_};
    EquivalenceTable equivalents_{};  // The copies made for the block being legalised.
};

}  // namespace k17::sc
